/*
 * Guards a table handle with a lock, collects the library's messages and turns its failures into
 * Python exceptions. The message callback may run without the GIL, so it only stores text; warn
 * issues it later with the GIL held. The raising functions read the error details from the handle,
 * so they have to run before another call on it replaces them.
 */
#include "table_handle.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <stdexcept>

#include "package_types.h"
#include "text.h"

namespace py = pybind11;

namespace vpfpy {

handle_lock::held::held(handle_lock &lock) : lock_(lock) {
    // This must come before try_lock, which is undefined for a std::mutex the calling thread
    // already owns.
    if (lock.owner_.load() == std::this_thread::get_id())
        throw std::runtime_error("the table is in use by this thread already");
    if (!lock.mutex_.try_lock()) {
        const py::gil_scoped_release let_go;
        lock.mutex_.lock();
    }
    lock.owner_.store(std::this_thread::get_id());
}

handle_lock::held::~held() {
    // Cleared before the unlock: the other way round, it could wipe out the id of the next holder.
    lock_.owner_.store(std::thread::id{});
    lock_.mutex_.unlock();
}

namespace {

// Called inside the handle's calls, with or without the GIL.
void keep_message(void *context, vpfh_status, const char *message) {
    // No exception may pass through the library's frames, which called this function.
    try {
        static_cast<message_box *>(context)->lines.emplace_back(message);
    } catch (...) {
        // A message that finds no memory is dropped; the call goes on.
    }
}

}  // namespace

// The library keeps this address, so the box must neither move nor die while the handle is open.
void message_box::install(vpfh_table *table) {
    vpfh_set_message_callback(table, keep_message, this);
}

void message_box::warn() {
    std::vector<std::string> said;
    // Emptied before warning, because a warning can run Python code or throw; no line is then
    // warned twice.
    said.swap(lines);
    for (const std::string &line : said) warn_messages(line);
}

void message_box::warn_quietly() noexcept {
    std::vector<std::string> said;
    said.swap(lines);
    for (const std::string &line : said) warn_messages_quietly(line);
}

std::string row_reason(const vpfh_table *table, int32_t n) {
    std::string_view message = vpfh_error_message(table);
    const std::string lead = "row " + std::to_string(n);
    // For n = 12, "row 12, bad count" becomes "bad count", while "row 120, bad count" is left
    // whole because the separator does not match.
    if (message.starts_with(lead + ", ") || message.starts_with(lead + ": "))
        message.remove_prefix(lead.size() + 2);
    if (message.empty()) return vpfh_status_text(vpfh_error(table));
    return std::string(message);
}

int errno_of(const vpfh_table *table, vpfh_status status) {
    // An errno of 0 means the system gave none, and the status decides.
    if (const int error = vpfh_error_errno(table); error != 0) return error;
    switch (status) {
        case VPFH_NOT_FOUND: return ENOENT;
        case VPFH_IS_DIRECTORY: return EISDIR;
        case VPFH_PERMISSION: return EACCES;
        case VPFH_NO_MEMORY: return ENOMEM;
        default: return EIO;
    }
}

void raise_failure(const vpfh_table *table, vpfh_status status) {
    const std::string message = vpfh_error_message(table);
    if (status == VPFH_NO_MEMORY) {
        PyErr_SetObject(PyExc_MemoryError, latin1(message).ptr());
        throw py::error_already_set();
    }
    if (status == VPFH_BAD_ARGUMENT) {
        PyErr_SetObject(PyExc_ValueError, latin1(message).ptr());
        throw py::error_already_set();
    }
    const int error = errno_of(table, status);
    const std::string path = vpfh_error_path(table);
    const py::object name = py::reinterpret_steal<py::object>(
        PyUnicode_DecodeFSDefaultAndSize(path.data(), py::ssize_t(path.size())));
    // OSError picks its subclass from the errno in this tuple, so ENOENT raises FileNotFoundError
    // with the path as its filename.
    PyErr_SetObject(
        PyExc_OSError,
        py::make_tuple(error, latin1(message.empty() ? std::strerror(error) : message), name)
            .ptr());
    throw py::error_already_set();
}

}  // namespace vpfpy
