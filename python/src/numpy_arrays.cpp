/*
 * Makes NumPy arrays either with memory of their own, which the caller fills through data, or over
 * memory that another Python object holds. import_numpy must succeed before the others run, and
 * all of them need the GIL.
 */
#include "numpy_arrays.h"

#define NPY_NO_DEPRECATED_API NPY_1_7_API_VERSION
#include <numpy/arrayobject.h>

namespace py = pybind11;

namespace vpfpy::arrays {

namespace {

int type_number(element type) {
    switch (type) {
        case element::boolean: return NPY_BOOL;
        case element::int16: return NPY_INT16;
        case element::int32: return NPY_INT32;
        case element::float32: return NPY_FLOAT32;
        case element::float64: return NPY_FLOAT64;
    }
    // Reached only by a value outside the enumerators.
    return NPY_FLOAT64;
}

// import_array is a macro that returns from the function it stands in.
int load_numpy() {
    // On failure the macro returns -1 from here with a Python error set.
    import_array1(-1);
    return 0;
}

}  // namespace

void import_numpy() {
    if (load_numpy() != 0) throw py::error_already_set();
}

// A negative columns gives one dimension: rows 5 alone makes shape (5,), while columns 0 makes (5,
// 0).
py::object empty(element type, py::ssize_t rows, py::ssize_t columns) {
    npy_intp shape[2] = {rows, columns};
    PyObject *array = PyArray_SimpleNew(columns < 0 ? 1 : 2, shape, type_number(type));
    if (array == nullptr) throw py::error_already_set();
    return py::reinterpret_steal<py::object>(array);
}

void *data(const py::object &array) {
    return PyArray_DATA(reinterpret_cast<PyArrayObject *>(array.ptr()));
}

py::object view(element type, py::ssize_t rows, py::ssize_t columns, void *data,
                const py::object &base) {
    npy_intp shape[2] = {rows, columns};
    // CARRAY declares the elements aligned and writeable, so data must be aligned for the type.
    PyObject *array = PyArray_New(&PyArray_Type, 2, shape, type_number(type), nullptr, data, 0,
                                  NPY_ARRAY_CARRAY, nullptr);
    if (array == nullptr) throw py::error_already_set();
    // Owned from here on, so a throw below frees the array. PyArray_SetBaseObject steals the
    // reference added to base, even when it fails.
    py::object result = py::reinterpret_steal<py::object>(array);
    // The view takes a reference of its own to base.
    if (PyArray_SetBaseObject(reinterpret_cast<PyArrayObject *>(array), base.inc_ref().ptr()) != 0)
        throw py::error_already_set();
    return result;
}

}  // namespace vpfpy::arrays
