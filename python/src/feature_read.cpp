// A table's rows as the features of a GeoJSON-like FeatureCollection, in
// the form tabdump's GeoJSON has: the geometry from one coordinate
// column, the id from the first column when it is one integer, every
// other column but those of type 'X' a property.
#include "json_values.h"
#include "row_walk.h"
#include "table_reader.h"
#include "text.h"

namespace py = pybind11;

namespace vpfpy {

namespace {

// The columns a table's features take their parts from, found once.
struct feature_layout {
    int32_t id = -1;
    int32_t geometry = -1;
    std::vector<int32_t> properties;
    std::vector<py::str> names;
};

feature_layout lay_out(const table_desc &table, int32_t geometry) {
    feature_layout layout;
    layout.geometry = geometry;
    if (table.column_count > 0 && table.columns[0].type_code == 'I' &&
        table.columns[0].element_count == 1)
        layout.id = 0;
    for (int32_t c = 0; c < table.column_count; ++c) {
        const column_def &column = table.columns[c];
        if (c == layout.id || c == layout.geometry || !is_json_type(column.type_code)) continue;
        layout.properties.push_back(c);
        layout.names.push_back(latin1(column.column_name));
    }
    return layout;
}

void set_item(const py::object &dict, const py::str &name, const py::object &value) {
    if (PyDict_SetItem(dict.ptr(), name.ptr(), value.ptr()) != 0) throw py::error_already_set();
}

py::object feature_of(table_row row, const feature_layout &layout,
                      const std::vector<column_shape> &shapes, const json_names &names) {
    py::object feature = py::reinterpret_steal<py::object>(PyDict_New());
    if (!feature) throw py::error_already_set();
    set_item(feature, names.type, names.feature);
    if (layout.id >= 0) {
        const py::object id = json_value(row[layout.id], shapes[size_t(layout.id)], names);
        if (!id.is_none()) set_item(feature, names.id, id);
    }
    set_item(feature, names.geometry,
             layout.geometry < 0 ? py::none()
                                 : json_geometry(row[layout.geometry],
                                                 shapes[size_t(layout.geometry)].type, names));
    py::object properties = py::reinterpret_steal<py::object>(PyDict_New());
    if (!properties) throw py::error_already_set();
    for (size_t i = 0; i < layout.properties.size(); ++i) {
        const int32_t c = layout.properties[i];
        set_item(properties, layout.names[i], json_value(row[c], shapes[size_t(c)], names));
    }
    untrack(properties);
    set_item(feature, names.properties, properties);
    untrack(feature);
    return feature;
}

}  // namespace

py::tuple table_reader::features(int32_t geometry, bool skip_damage) {
    constexpr int32_t batch = 512;
    require_open();
    if (geometry >= 0) require_column(geometry);
    const json_names names;
    const feature_layout layout = lay_out(table_, geometry);
    std::vector<damaged_row> damaged;
    py::list features;
    {
        library_call call;
        kept_rows kept(table_);
        row_walker walker(table_);
        bool going = true;
        for (int32_t first = 1; going && first <= table_.row_count; first += batch) {
            going = keep_rows(table_, call, skip_damage, first, batch, walker, kept, damaged);
            if (!going) break;
            for (const table_row row : kept.rows) {
                if (row == nullptr) continue;
                const py::object feature = feature_of(row, layout, shapes_, names);
                if (PyList_Append(features.ptr(), feature.ptr()) != 0)
                    throw py::error_already_set();
            }
            kept.release_all();
        }
    }
    if (!damaged.empty() && !skip_damage)
        raise_damaged_row(damaged.front().number, path_, damaged.front().reason);
    return py::make_tuple(features, damaged_list(damaged));
}

}  // namespace vpfpy
