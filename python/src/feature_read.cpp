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

feature_layout lay_out(const std::vector<column_shape> &shapes, const py::list &columns,
                       int32_t geometry) {
    feature_layout layout;
    layout.geometry = geometry;
    if (!shapes.empty() && shapes[0].type == 'I' && shapes[0].count == 1) layout.id = 0;
    for (int32_t c = 0; c < int32_t(shapes.size()); ++c) {
        if (c == layout.id || c == layout.geometry || !is_json_type(shapes[size_t(c)].type))
            continue;
        layout.properties.push_back(c);
        layout.names.push_back(columns[size_t(c)].cast<py::tuple>()[0].cast<py::str>());
    }
    return layout;
}

// The columns a feature reads, in the order of layout's parts: the id,
// the geometry, then the properties.
std::vector<int32_t> columns_read(const feature_layout &layout) {
    std::vector<int32_t> columns;
    if (layout.id >= 0) columns.push_back(layout.id);
    if (layout.geometry >= 0) columns.push_back(layout.geometry);
    columns.insert(columns.end(), layout.properties.begin(), layout.properties.end());
    return columns;
}

void set_item(const py::object &dict, const py::str &name, const py::object &value) {
    if (PyDict_SetItem(dict.ptr(), name.ptr(), value.ptr()) != 0) throw py::error_already_set();
}

// Row i of batch, whose columns are columns_read(layout).
py::object feature_of(const staged_rows &batch, size_t i, const feature_layout &layout,
                      const std::vector<column_shape> &shapes, const json_names &names) {
    size_t k = 0;
    const cell id = layout.id >= 0 ? batch.at(i, k++) : cell{0, nullptr};
    const cell geometry = layout.geometry >= 0 ? batch.at(i, k++) : cell{0, nullptr};
    py::object feature = py::reinterpret_steal<py::object>(PyDict_New());
    if (!feature) throw py::error_already_set();
    set_item(feature, names.type, names.feature);
    if (layout.id >= 0) {
        const py::object id_value = json_value(id, shapes[size_t(layout.id)], names);
        if (!id_value.is_none()) set_item(feature, names.id, id_value);
    }
    set_item(feature, names.geometry,
             layout.geometry < 0
                 ? py::none()
                 : json_geometry(geometry, shapes[size_t(layout.geometry)].type, names));
    py::object properties = py::reinterpret_steal<py::object>(PyDict_New());
    if (!properties) throw py::error_already_set();
    for (size_t p = 0; p < layout.properties.size(); ++p) {
        const int32_t c = layout.properties[p];
        set_item(properties, layout.names[p],
                 json_value(batch.at(i, k++), shapes[size_t(c)], names));
    }
    untrack(properties);
    set_item(feature, names.properties, properties);
    untrack(feature);
    return feature;
}

}  // namespace

py::tuple table_reader::features(int32_t geometry, bool skip_damage) {
    constexpr int32_t batch_rows = 512;
    constexpr size_t batch_bytes = size_t(1) << 20;
    require_open();
    if (geometry >= 0) require_column(geometry);
    const handle_lock::held held(lock_);
    require_open();
    const json_names names;
    const feature_layout layout = lay_out(shapes_, columns_, geometry);
    staged_rows batch(shapes_, columns_read(layout));
    std::vector<damaged_row> damaged;
    py::list features;
    walk_state state{1};
    while (!state.over) {
        stage_rows(table_, row_count_, skip_damage, batch_rows, batch_bytes, state, batch, damaged);
        if (!damaged.empty() && !skip_damage) break;
        for (size_t i = 0; i < batch.size(); ++i) {
            if (batch.missing(i)) continue;
            const py::object feature = feature_of(batch, i, layout, shapes_, names);
            if (PyList_Append(features.ptr(), feature.ptr()) != 0) throw py::error_already_set();
        }
    }
    finish_walk(state.failure, damaged, skip_damage);
    return py::make_tuple(features, damaged_list(damaged));
}

}  // namespace vpfpy
