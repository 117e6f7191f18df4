// The schema of a handle's table and the values of its current row.
#include <bit>
#include <cstring>

#include "column_types.h"
#include "table.h"

namespace {

using vpf::handle::column;

// Every function here that takes a column number relies on this bounds check. With 5 columns, 0 to
// 4 pass, while -1, 5 and a null table give nullptr.
const column *column_of(const vpfh_table *table, int32_t n) {
    if (table == nullptr || n < 0 || size_t(n) >= table->schema.columns.size()) return nullptr;
    return &table->schema.columns[size_t(n)];
}

// The row's column col when the row is the handle's current one.
const field_value *field_of(const vpfh_row *row, int32_t col) {
    // A row number of 0 means there is no current row, so a row that has run out yields no field.
    // The index was checked against the schema, so fields must keep one entry for each schema
    // column.
    if (row == nullptr || row->number == 0 || column_of(row->table, col) == nullptr) return nullptr;
    return &row->table->fields[size_t(col)];
}

// Checks nothing itself: call it only once field_of has returned a field for the same row and
// column, which proves both valid.
char type_of(const vpfh_row *row, int32_t col) {
    return row->table->schema.columns[size_t(col)].type;
}

// The letter is the only tie between T and the stored bytes, so the two must agree at each call. A
// null result can mean a wrong type, no current row or an empty field; vpfh_count tells these
// apart.
template <typename T>
const T *typed(const vpfh_row *row, int32_t col, char letter) {
    const field_value *field = field_of(row, col);
    if (field == nullptr || type_of(row, col) != letter || field->count <= 0) return nullptr;
    return static_cast<const T *>(field->data);
}

// A length of 0 gives true, which is how vpfh_is_null comes to report an empty text as null.
bool all_blanks(const char *text, size_t length) {
    for (size_t i = 0; i < length; ++i)
        if (text[i] != ' ') return false;
    return true;
}

}  // namespace

// The pointer leads into the table's own string, so it must not be used after vpfh_close.
extern "C" const char *vpfh_path(const vpfh_table *table) {
    return table != nullptr ? table->path.c_str() : "";
}
extern "C" const char *vpfh_table_name(const vpfh_table *table) {
    return table != nullptr ? table->name.c_str() : "";
}
extern "C" const char *vpfh_description(const vpfh_table *table) {
    return table != nullptr ? table->schema.description.c_str() : "";
}
extern "C" const char *vpfh_narrative_table(const vpfh_table *table) {
    return table != nullptr ? table->schema.narrative_table.c_str() : "";
}
extern "C" char vpfh_byte_order(const vpfh_table *table) {
    return table != nullptr && table->schema.msb_first ? 'M' : 'L';
}
extern "C" int32_t vpfh_record_length(const vpfh_table *table) {
    if (table == nullptr) return 0;
    // A length of 0 or less in the schema is reported as -1, which keeps 0 for a null table.
    return table->schema.record_length > 0 ? table->schema.record_length : -1;
}
extern "C" int32_t vpfh_row_count(const vpfh_table *table) {
    return table != nullptr ? table->row_count : 0;
}
extern "C" int32_t vpfh_column_count(const vpfh_table *table) {
    return table != nullptr ? int32_t(table->schema.columns.size()) : 0;
}

// On a bad argument info is left untouched. On success its strings are borrowed from the schema
// and last no longer than the table.
extern "C" vpfh_status vpfh_column(const vpfh_table *table, int32_t n, vpfh_column_info *info) {
    const column *c = column_of(table, n);
    if (c == nullptr || info == nullptr) return VPFH_BAD_ARGUMENT;
    info->name = c->name.c_str();
    info->type = c->type;
    info->count = c->count < 0 ? -1 : c->count;
    info->key_kind = c->key_kind;
    info->description = c->description.c_str();
    info->value_table = c->value_table.c_str();
    info->thematic_index = c->thematic_index.c_str();
    info->narrative = c->narrative.c_str();
    return VPFH_OK;
}

// Searches in schema order, so the first of two equal names wins. The -1 for a missing name can be
// passed on as a column number, since column_of refuses it.
extern "C" int32_t vpfh_column_index(const vpfh_table *table, const char *name) {
    if (table == nullptr || name == nullptr) return -1;
    const auto &columns = table->schema.columns;
    for (size_t i = 0; i < columns.size(); ++i)
        if (columns[i].name == name) return int32_t(i);
    return -1;
}

extern "C" int32_t vpfh_row_number(const vpfh_row *row) { return row != nullptr ? row->number : 0; }

extern "C" int32_t vpfh_count(const vpfh_row *row, int32_t col) {
    const field_value *field = field_of(row, col);
    if (field == nullptr) return -1;
    // Type X has a field but no elements, so it counts 0, while -1 is kept for a missing row or
    // column.
    return type_of(row, col) == 'X' ? 0 : field->count;
}

extern "C" const void *vpfh_elements(const vpfh_row *row, int32_t col) {
    const field_value *field = field_of(row, col);
    if (field == nullptr || field->count <= 0 || type_of(row, col) == 'X') return nullptr;
    // Keys are handed out from the table's keys array, where key_start holds the index of the
    // column's first one: a start of 3 gives the address of keys[3]. The count test above must
    // come first, so that an empty column does not index the array.
    if (type_of(row, col) == 'K') return &row->table->keys[row->table->key_start[size_t(col)]];
    return field->data;
}

extern "C" const int32_t *vpfh_ints(const vpfh_row *row, int32_t col) {
    return typed<int32_t>(row, col, 'I');
}
extern "C" const int16_t *vpfh_shorts(const vpfh_row *row, int32_t col) {
    return typed<int16_t>(row, col, 'S');
}
extern "C" const float *vpfh_floats(const vpfh_row *row, int32_t col) {
    return typed<float>(row, col, 'F');
}
extern "C" const double *vpfh_doubles(const vpfh_row *row, int32_t col) {
    return typed<double>(row, col, 'R');
}
extern "C" const vpfh_key *vpfh_keys(const vpfh_row *row, int32_t col) {
    const field_value *field = field_of(row, col);
    if (field == nullptr || type_of(row, col) != 'K') return nullptr;
    return static_cast<const vpfh_key *>(vpfh_elements(row, col));
}

// A text is held cut at its first NUL, with zeros after it; a lone
// character has its terminator in the room its value is aligned to.
extern "C" const char *vpfh_text(const vpfh_row *row, int32_t col, int32_t *length) {
    const field_value *field = field_of(row, col);
    // The type 0 stands for no field; it matches neither letter, so the one test below covers both
    // a missing field and a wrong type.
    const char type = field != nullptr ? type_of(row, col) : 0;
    if (type != 'T' && type != 'D') {
        if (length != nullptr) *length = 0;
        return nullptr;
    }
    // Static, because the pointer outlives the call. An empty text is thus a valid pointer with
    // length 0, unlike the nullptr for a wrong type.
    static constexpr char empty[1] = "";
    if (field->count <= 0 || field->data == nullptr) {
        if (length != nullptr) *length = 0;
        return empty;
    }
    auto *text = static_cast<char *>(field->data);
    int32_t size = 0;
    if (type == 'D') {
        // Each D value takes 20 characters, so a count of 3 gives 60. The length comes from the
        // count alone, with no search for a NUL.
        size = 20 * field->count;
    } else if (field->count == 1) {
        text[1] = '\0';
        size = text[0] != '\0' ? 1 : 0;
    } else {
        // A count of 10 holding "ROAD" and then zeros gives 4; with no NUL among the 10 it gives
        // 10, and strnlen reads no further.
        size = int32_t(strnlen(text, size_t(field->count)));
    }
    if (length != nullptr) *length = size;
    return text;
}

// Returns how many positions the field has, not how many were copied, so a call with a null out
// serves to size the array. With 5 positions and a capacity of 2, six doubles are written and 5 is
// returned.
extern "C" int32_t vpfh_positions(const vpfh_row *row, int32_t col, double *out, int32_t capacity) {
    const field_value *field = field_of(row, col);
    if (field == nullptr) return -1;
    const char type = type_of(row, col);
    if (type != 'C' && type != 'Z' && type != 'B' && type != 'Y') return -1;
    const int32_t count = field->count > 0 && field->data != nullptr ? field->count : 0;
    const int32_t copied = out != nullptr && capacity > 0 ? std::min(count, capacity) : 0;
    for (int32_t i = 0; i < copied; ++i) {
        // Capacity counts positions of three doubles, so position 2 starts at out[6]. Types
        // without a third coordinate get 0 there, which keeps the layout the same for all four
        // types.
        double *position = out + 3 * size_t(i);
        switch (type) {
            case 'C': {
                const auto &p = static_cast<const vpfh_coord2f *>(field->data)[i];
                position[0] = p.x, position[1] = p.y, position[2] = 0;
                break;
            }
            case 'Z': {
                const auto &p = static_cast<const vpfh_coord3f *>(field->data)[i];
                position[0] = p.x, position[1] = p.y, position[2] = p.z;
                break;
            }
            case 'B': {
                const auto &p = static_cast<const vpfh_coord2d *>(field->data)[i];
                position[0] = p.x, position[1] = p.y, position[2] = 0;
                break;
            }
            // Only Y can arrive here, as the test above let through just the four letters.
            default: {
                const auto &p = static_cast<const vpfh_coord3d *>(field->data)[i];
                position[0] = p.x, position[1] = p.y, position[2] = p.z;
                break;
            }
        }
    }
    return count;
}

// The answer 0 also covers a missing field and an index out of range, so it does not prove that a
// value exists.
extern "C" int vpfh_is_null(const vpfh_row *row, int32_t col, int32_t i) {
    const field_value *field = field_of(row, col);
    if (field == nullptr || i < 0) return 0;
    const char type = type_of(row, col);
    // A text is one element, and an empty one holds nothing but blanks.
    if (type == 'T') {
        if (i != 0) return 0;
        int32_t length = 0;
        const char *text = vpfh_text(row, col, &length);
        return all_blanks(text, size_t(length)) ? 1 : 0;
    }
    if (i >= field->count || field->data == nullptr) return 0;
    const auto *data = static_cast<const unsigned char *>(field->data);
    switch (type) {
        case 'I': {
            int32_t v;
            // Copied out with memcpy, which asks nothing of the alignment of the bytes; the other
            // numeric cases do the same.
            std::memcpy(&v, data + 4 * size_t(i), 4);
            return v == vpf::null_int;
        }
        case 'S': {
            int16_t v;
            std::memcpy(&v, data + 2 * size_t(i), 2);
            return v == vpf::null_short;
        }
        case 'F': {
            uint32_t v;
            std::memcpy(&v, data + 4 * size_t(i), 4);
            // The bits are compared, not the numbers: a NaN never equals itself as a float, and 0
            // equals -0. Only the one exact pattern counts as null, here and for R.
            return v == vpf::null_float_bits;
        }
        case 'R': {
            uint64_t v;
            std::memcpy(&v, data + 8 * size_t(i), 8);
            return v == vpf::null_double_bits;
        }
        case 'D': return all_blanks(reinterpret_cast<const char *>(data) + 20 * size_t(i), 20);
        case 'K': {
            // The index was found to be below the count, so the count is above 0 and vpfh_keys
            // cannot return nullptr for this K column. A key is null only when all three parts are
            // 0.
            const vpfh_key &key = vpfh_keys(row, col)[i];
            return key.row_id == 0 && key.tile_id == 0 && key.external_id == 0;
        }
        default: return 0;
    }
}
