// The handle's life and its last error.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include "table.h"

namespace vpf::handle {

namespace {

// The room includes the terminator, so 8 bytes take at most 7 characters, and it must be at least
// 1. A null source gives an empty text. memmove allows from to overlap the target, as when a
// table's own error path is passed back in.
void copy_cut(char *to, size_t room, const char *from) {
    const size_t length = from != nullptr ? strnlen(from, room - 1) : 0;
    if (length > 0) std::memmove(to, from, length);
    to[length] = '\0';
}

}  // namespace

// Fills the whole record, with row 0 and column -1 for a failure tied to no place in the table, so
// nothing of an earlier error remains. It returns the status it was given, which lets a caller
// record and return in one statement.
vpfh_status fail(vpfh_table &table, vpfh_status status, const char *path, int error,
                 const char *format, ...) {
    last_error &e = table.error;
    e.status = status;
    e.row = 0;
    e.column = -1;
    e.error = error;
    copy_cut(e.path, sizeof e.path, path);
    va_list items;
    va_start(items, format);
    std::vsnprintf(e.message, sizeof e.message, format, items);
    va_end(items);
    return status;
}

// The counterpart of fail for a place in the table: the path is the table's own and the system
// error number is set to 0.
vpfh_status fail_row(vpfh_table &table, vpfh_status status, int32_t row, int32_t column,
                     const char *format, ...) {
    last_error &e = table.error;
    e.status = status;
    e.row = row;
    e.column = column;
    e.error = 0;
    copy_cut(e.path, sizeof e.path, table.path.c_str());
    va_list items;
    va_start(items, format);
    std::vsnprintf(e.message, sizeof e.message, format, items);
    va_end(items);
    return status;
}

// Reports through the callback only and leaves the table's last error as it was.
void tell(vpfh_table &table, vpfh_status status, const char *format, ...) {
    if (table.message == nullptr) return;
    // Longer messages are cut to 639 characters. The text lives on this stack frame, so a callback
    // that wants to keep it must copy it.
    char text[640];
    va_list items;
    va_start(items, format);
    std::vsnprintf(text, sizeof text, format, items);
    va_end(items);
    table.message(table.message_context, status, text);
}

vpfh_table *new_table() {
    void *block = vpf::platform::allocate(int32_t(sizeof(vpfh_table)));
    if (block == nullptr) return nullptr;
    // Built in place in a raw block, so it must be ended as vpfh_close does it, with the
    // destructor call and then free; delete would not match.
    return new (block) vpfh_table;
}

}  // namespace vpf::handle

using vpf::handle::fail;

// There is no default case, so a compiler can warn when a new status lacks a text. Values outside
// the enumeration fall through to the last line.
extern "C" const char *vpfh_status_text(vpfh_status status) {
    switch (status) {
        case VPFH_OK: return "ok";
        case VPFH_END: return "end of table";
        case VPFH_NOT_FOUND: return "not found";
        case VPFH_IS_DIRECTORY: return "is a directory";
        case VPFH_PERMISSION: return "permission denied";
        case VPFH_NOT_A_TABLE: return "not a table";
        case VPFH_DAMAGED_ROW: return "damaged row";
        case VPFH_INDEX_DAMAGED: return "index damaged";
        case VPFH_NO_MEMORY: return "out of memory";
        case VPFH_WRITE_FAILED: return "write failed";
        case VPFH_BAD_ARGUMENT: return "bad argument";
        case VPFH_READ_FAILED: return "read failed";
        case VPFH_OUTSIDE_TREE: return "outside the directory";
    }
    return "unknown status";
}

extern "C" vpfh_status vpfh_error(const vpfh_table *table) {
    return table != nullptr ? table->error.status : VPFH_BAD_ARGUMENT;
}

// Points into the table's error record, so the next fail or fail_row overwrites the text.
extern "C" const char *vpfh_error_message(const vpfh_table *table) {
    return table != nullptr ? table->error.message : "no table";
}

extern "C" const char *vpfh_error_path(const vpfh_table *table) {
    return table != nullptr ? table->error.path : "";
}

extern "C" int32_t vpfh_error_row(const vpfh_table *table) {
    return table != nullptr ? table->error.row : 0;
}

// The value for none is -1, because 0 is a valid column number.
extern "C" int32_t vpfh_error_column(const vpfh_table *table) {
    return table != nullptr ? table->error.column : -1;
}

extern "C" int vpfh_error_errno(const vpfh_table *table) {
    return table != nullptr ? table->error.error : 0;
}

// A null callback turns messages off. The context is stored as a bare pointer and handed back
// unchanged, so it must stay valid while the callback is set.
extern "C" void vpfh_set_message_callback(vpfh_table *table, vpfh_message_fn callback,
                                          void *context) {
    if (table == nullptr) return;
    table->message = callback;
    table->message_context = context;
}

extern "C" const char *vpfh_version(void) { return VPFTABLE_VERSION_STRING; }
