// What a handle owns: the table's schema, its files, the decode steps and
// the block of the current row, what a row being written holds, and the
// last error.  Nothing of it is shared with another handle.
#pragma once

#include <cstddef>
#include <cstdint>

#include "files.h"
#include "heap.h"
#include "schema.h"
#include "vpfhandle.h"
#include "vpfread/row_plan.h"

struct vpfh_row {
    vpfh_table *table;
    int32_t number;
};

namespace vpf::handle {

// The last failure, in fixed room: recording it never needs memory.
struct last_error {
    vpfh_status status = VPFH_OK;
    char message[512] = "";
    char path[4096] = "";
    int32_t row = 0;
    int32_t column = -1;
    int error = 0;
};

// A row's position in the table file.
struct row_place {
    int64_t offset;
    int64_t length;
};

// A value of the row being written: its count and its elements in the
// machine's order (key triplets as vpfh_key, texts as their characters).
struct pending_value {
    bool set = false;
    int32_t count = 0;
    byte_buffer bytes;
};

}  // namespace vpf::handle

struct vpfh_table {
    vpf::handle::last_error error;
    vpfh_message_fn message = nullptr;
    void *message_context = nullptr;

    vpf::handle::heap_string path;
    vpf::handle::heap_string name;
    vpf::handle::schema schema;
    int32_t header_length = 0;  // the length word and the text
    int32_t row_count = 0;
    bool swapping = false;  // the table's order is not the machine's

    // Reading: set once the open has succeeded.
    bool readable = false;
    vpf::handle::descriptor table_file;
    vpf::handle::file_window window;
    vpf::handle::heap_vector<vpf::handle::row_place> index;  // variable rows
    vpf::handle::heap_string index_path;
    vpf::handle::heap_vector<vpf::column_step> steps;
    uint64_t fixed_room = 0;
    uint64_t room_per_stored_byte = 0;
    vpf::handle::heap_vector<field_value> fields;
    vpf::handle::byte_block row_data;
    // Each key column's triplets decoded, at key_start[col] in keys.
    vpf::handle::heap_vector<vpfh_key> keys;
    vpf::handle::heap_vector<int32_t> key_columns;
    vpf::handle::heap_vector<size_t> key_start;
    int32_t next_row = 1;  // the row vpfh_next reads
    vpfh_row row{this, 0};

    // Writing.
    bool writing = false;
    vpf::handle::descriptor index_file;
    vpf::handle::file_writer table_out;
    vpf::handle::file_writer index_out;
    vpf::handle::heap_vector<vpf::handle::pending_value> pending;
    vpf::handle::byte_buffer encoded;
    vpfh_status write_failure = VPFH_OK;
};

namespace vpf::handle {

// Records a failure on the handle and returns its status.  The message is
// formatted as printf does; it and the path are cut to their room.
vpfh_status fail(vpfh_table &table, vpfh_status status, const char *path, int error,
                 const char *format, ...) __attribute__((format(printf, 5, 6)));
// The same, for a damaged row: row and column (-1 for the row as a whole).
vpfh_status fail_row(vpfh_table &table, vpfh_status status, int32_t row, int32_t column,
                     const char *format, ...) __attribute__((format(printf, 5, 6)));

// Passes a message to the host's callback, when it installed one.
void tell(vpfh_table &table, vpfh_status status, const char *format, ...)
    __attribute__((format(printf, 3, 4)));

// A new handle from the platform's heap; none when there is no memory.
vpfh_table *new_table();

// The handle's decode steps for its schema, and the room for its rows.
void plan_rows(vpfh_table &table);

}  // namespace vpf::handle
