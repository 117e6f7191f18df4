// The extension module vpftable._vpftable: the table handle's reader and
// writer for the package vpftable, which wraps them in its Python classes.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "database_reader.h"
#include "feature_cursor.h"
#include "numpy_arrays.h"
#include "package_types.h"
#include "table_reader.h"
#include "table_writer.h"
#include "vpfhandle.h"
#include "vpftypes.h"

namespace py = pybind11;

// NumPy's C interface is loaded first because the array functions call through a table that this
// fills. A failure throws, so the import of this module fails with it.
PYBIND11_MODULE(_vpftable, module) {
    module.doc() = "The vpftable library's reader and writer; use the package vpftable.";
    vpfpy::arrays::import_numpy();
    module.attr("library_version") = vpfh_version();
    // The reader's open returns these two codes in the place where other failures put an errno.
    module.attr("NOT_A_TABLE") = int(vpfpy::not_a_table);
    module.attr("INDEX_DAMAGED") = int(vpfpy::index_damaged);
    module.attr("NULL_INT") = VPF_NULL_INT;
    module.attr("NULL_SHORT") = VPF_NULL_SHORT;

    // The package has to call this before it reads rows: reporting a damaged row calls the error
    // class handed over here.
    module.def("configure", &vpfpy::configure_types, py::arg("key"), py::arg("damaged_row_error"),
               py::arg("table_warning"));

    // No constructor is bound, so Python gets a Reader only from open, which reports a failed open
    // in its tuple (None, code, path, message) instead of raising, memory failures aside. The
    // names in py::arg are the keywords Python callers may use, so renaming one changes the
    // interface.
    py::class_<vpfpy::table_reader>(module, "Reader")
        .def_static("open", &vpfpy::table_reader::open, py::arg("path"),
                    py::arg("index_path") = py::none())
        .def("close", &vpfpy::table_reader::close)
        .def_property_readonly("is_open", &vpfpy::table_reader::is_open)
        .def_property_readonly("name", &vpfpy::table_reader::name)
        .def_property_readonly("description", &vpfpy::table_reader::description)
        .def_property_readonly("narrative_table", &vpfpy::table_reader::narrative_table)
        .def_property_readonly("msb_first", &vpfpy::table_reader::msb_first)
        .def_property_readonly("variable_length", &vpfpy::table_reader::variable_length)
        .def_property_readonly("row_count", &vpfpy::table_reader::row_count)
        .def("columns", &vpfpy::table_reader::columns)
        .def("row", &vpfpy::table_reader::row, py::arg("n"), py::arg("raw_text"))
        .def("rows", &vpfpy::table_reader::rows, py::arg("first"), py::arg("limit"),
             py::arg("raw_text"), py::arg("skip_damage"))
        .def("column", &vpfpy::table_reader::column, py::arg("index"), py::arg("raw_text"),
             py::arg("skip_damage"))
        .def("extent", &vpfpy::table_reader::extent, py::arg("index"), py::arg("skip_damage"))
        .def("features", &vpfpy::table_reader::features, py::arg("geometry"),
             py::arg("skip_damage"));

    // As with Reader, open is the way to an instance. No argument of features has a default, so a
    // call has to give all six.
    py::class_<vpfpy::database_reader>(module, "Database")
        .def_static("open", &vpfpy::database_reader::open, py::arg("path"))
        .def("close", &vpfpy::database_reader::close)
        .def_property_readonly("is_open", &vpfpy::database_reader::is_open)
        .def("tree", &vpfpy::database_reader::tree)
        .def("features", &vpfpy::database_reader::features, py::arg("library"), py::arg("coverage"),
             py::arg("feature_class"), py::arg("bbox"), py::arg("where"), py::arg("decode"));

    // Neither a constructor nor a static maker is bound, so Python can only receive a cursor from
    // another call into the extension. The class is registered so that pybind11 can convert it.
    py::class_<vpfpy::feature_cursor>(module, "FeatureCursor")
        .def("next", &vpfpy::feature_cursor::next, py::arg("limit"))
        .def("close", &vpfpy::feature_cursor::close);

    // row_count and msb_first are properties over getters, so each access asks the writer anew.
    py::class_<vpfpy::table_writer>(module, "Writer")
        .def_static("create", &vpfpy::table_writer::create, py::arg("path"), py::arg("definition"))
        .def("close", &vpfpy::table_writer::close)
        .def_property_readonly("is_open", &vpfpy::table_writer::is_open)
        .def_property_readonly("row_count", &vpfpy::table_writer::row_count)
        .def_property_readonly("msb_first", &vpfpy::table_writer::msb_first)
        .def("columns", &vpfpy::table_writer::columns)
        .def("append", &vpfpy::table_writer::append, py::arg("values"));
}
