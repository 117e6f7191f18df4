/*
 * Turns one table row into the cells of a batch, one cell for each mapped column and in the
 * mapping's order. add_row_values picks a helper by the column's part, and the helpers read the
 * row through the vpfh_ calls and append to the batch. Each branch adds exactly one cell on every
 * path, NULL where there is no value, because row_batch finds a cell by its position and a missing
 * one would shift all that follow. The row must already be begun in the batch.
 */
#include <cmath>
#include <cstring>

#include "dump/text_encoding.h"
#include "gpkg/row_values.h"
#include "numbers/numbers.h"

namespace gpkg {

namespace {

// One above the smallest int32_t: -2147483648 itself is not taken for null and passes as a number.
// The short below works the same way, with -32768 an ordinary value.
constexpr int32_t int_null = -2147483647;
constexpr int16_t short_null = -32767;

// A text up to its first NUL, without trailing blanks.
std::string_view trimmed(const char *text, int32_t length) {
    // The length must not be negative, as the cast would turn it into a huge size.
    std::string_view bytes(text, size_t(length));
    // Without a NUL, find gives npos and substr keeps the whole text. The cut comes before the
    // trimming, so that blanks standing before the NUL go too: "AB  \0xy" gives "AB".
    bytes = bytes.substr(0, bytes.find('\0'));
    const size_t end = bytes.find_last_not_of(' ');
    return end == std::string_view::npos ? std::string_view() : bytes.substr(0, end + 1);
}

template <typename Number>
void json_number(std::string &out, Number value) {
    char digits[numbers::number_room];
    out.append(digits, numbers::put_shortest<numbers::style::json>(digits, value));
}

// Writes the ids the key holds as a JSON object. Each id has a two-bit code in width_codes, and a
// code of 0 means the id is absent. With width_codes 0x44 the row code (bits 6 and 7) is 1, the
// tile code 0 and the external code 1, so the object has "row" and "external" only. A key without
// ids gives {}.
void json_key(std::string &out, const vpfh_key &key) {
    const char *separator = "";
    out += '{';
    const struct {
        const char *name;
        int32_t id;
        unsigned shift;
    } ids[] = {{"row", key.row_id, 6}, {"tile", key.tile_id, 4}, {"external", key.external_id, 2}};
    for (const auto &id : ids) {
        if (((key.width_codes >> id.shift) & 3u) == 0) continue;
        out += separator;
        out += '"';
        out += id.name;
        out += "\":";
        out += std::to_string(id.id);
        // Set only once a member is written, so a skipped first id leaves no leading comma.
        separator = ",";
    }
    out += '}';
}

template <typename Position>
void json_position(std::string &out, const Position &p, bool with_z) {
    out += '[';
    json_number(out, p.x);
    out += ',';
    json_number(out, p.y);
    // The two-dimensional position types have no z, and p.z would not compile for them; the
    // constexpr test drops the branch there.
    if constexpr (requires { p.z; }) {
        if (with_z) {
            out += ',';
            json_number(out, p.z);
        }
    }
    out += ']';
}

// The elements come untyped, so the type letter alone decides the cast and the stride; it must be
// the column's real type, and i must be below the row's count. Nulls become JSON null inside the
// array rather than being dropped, which keeps the other elements at their index.
void json_element(std::string &out, const vpfh_row *row, int32_t col, char type, int32_t i) {
    const void *elements = vpfh_elements(row, col);
    switch (type) {
        case 'I': {
            const int32_t v = static_cast<const int32_t *>(elements)[i];
            out += v == int_null ? "null" : std::to_string(v);
            return;
        }
        case 'S': {
            const int16_t v = static_cast<const int16_t *>(elements)[i];
            out += v == short_null ? "null" : std::to_string(v);
            return;
        }
        case 'F': return json_number(out, static_cast<const float *>(elements)[i]);
        case 'R': return json_number(out, static_cast<const double *>(elements)[i]);
        case 'D': {
            // Dates lie end to end in 20 bytes each without a separator, so date 2 starts at byte
            // 40.
            const std::string_view date = trimmed(static_cast<const char *>(elements) + 20 * i, 20);
            out += date.empty() ? "null" : dump::json_quoted(date);
            return;
        }
        case 'K': return json_key(out, static_cast<const vpfh_key *>(elements)[i]);
        case 'C': return json_position(out, static_cast<const vpfh_coord2f *>(elements)[i], false);
        case 'Z': return json_position(out, static_cast<const vpfh_coord3f *>(elements)[i], true);
        case 'B': return json_position(out, static_cast<const vpfh_coord2d *>(elements)[i], false);
        case 'Y': return json_position(out, static_cast<const vpfh_coord3d *>(elements)[i], true);
        // A type without a case still writes an element, so the commas add_json puts between
        // elements stay valid JSON.
        default: out += "null"; return;
    }
}

bool is_coordinate(char type) { return type == 'C' || type == 'Z' || type == 'B' || type == 'Y'; }

// Positions: one position for a column of one, else an array; NULL for a
// value without positions.  Other arrays: a JSON array, [] when empty.
void add_json(row_batch &batch, const vpfh_row *row, const sql_column &column) {
    const int32_t count = vpfh_count(row, column.source);
    // Decided by the declared count, not the row's, so that a column has one shape in all its
    // rows: [x,y] for a column of one position, [[x,y]] for a variable column that happens to hold
    // one.
    const bool one_position = is_coordinate(column.vpf_type) && column.vpf_count == 1;
    if (is_coordinate(column.vpf_type) && count <= 0) return batch.add_null();
    std::string json;
    if (!one_position) json += '[';
    for (int32_t i = 0; i < count; ++i) {
        if (i > 0) json += ',';
        json_element(json, row, column.source, column.vpf_type, i);
    }
    if (!one_position) json += ']';
    batch.add_text(json);
}

void add_text(row_batch &batch, const vpfh_row *row, const sql_column &column) {
    int32_t length = 0;
    const char *text = vpfh_text(row, column.source, &length);
    if (text == nullptr) return batch.add_null();
    const std::string_view value = trimmed(text, length);
    // A fixed text (and a date) of blanks only is null; a variable one empty.
    if (value.empty() && (column.vpf_count != -1 || column.vpf_type == 'D'))
        return batch.add_null();
    batch.add_text(dump::utf8_text(value));
}

// Gives the column's first element as an SQL value; further elements are not looked at.
void add_scalar(row_batch &batch, const vpfh_row *row, const sql_column &column) {
    const int32_t col = column.source;
    // Texts leave before the count test, so a variable text of no characters can be stored as an
    // empty text whatever count is reported for it.
    if (column.vpf_type == 'T' || column.vpf_type == 'D') return add_text(batch, row, column);
    // Guards the reads of element 0 below.
    if (vpfh_count(row, col) < 1) return batch.add_null();
    switch (column.vpf_type) {
        case 'I': {
            const int32_t v = vpfh_ints(row, col)[0];
            return v == int_null ? batch.add_null() : batch.add_integer(v);
        }
        case 'S': {
            const int16_t v = vpfh_shorts(row, col)[0];
            return v == short_null ? batch.add_null() : batch.add_integer(v);
        }
        case 'F': {
            const float v = vpfh_floats(row, col)[0];
            // NaN is the null of the floating types. An infinity is not caught here and goes on as
            // a real. The float is widened to a double, so 0.1f is stored as about
            // 0.100000001490116.
            return std::isnan(v) ? batch.add_null() : batch.add_real(v);
        }
        case 'R': {
            const double v = vpfh_doubles(row, col)[0];
            return std::isnan(v) ? batch.add_null() : batch.add_real(v);
        }
        default: return batch.add_null();
    }
}

// Gives one id of the row's first key as an integer. The shifts are those of json_key, and
// external is what remains when the part is neither row nor tile, so only the three key parts may
// come here.
void add_key_id(row_batch &batch, const vpfh_row *row, const sql_column &column) {
    const vpfh_key *keys = vpfh_keys(row, column.source);
    if (keys == nullptr || vpfh_count(row, column.source) < 1) return batch.add_null();
    const vpfh_key &key = keys[0];
    const unsigned shift = column.part == value_part::key_row    ? 6
                           : column.part == value_part::key_tile ? 4
                                                                 : 2;
    // An absent id must not be read from its field: whatever number stood there would look like a
    // real reference.
    if (((key.width_codes >> shift) & 3u) == 0) return batch.add_null();
    batch.add_integer(column.part == value_part::key_row    ? key.row_id
                      : column.part == value_part::key_tile ? key.tile_id
                                                            : key.external_id);
}

}  // namespace

// The position in columns sets the cell's index, while source names the table column read. Several
// entries may therefore share one source, such as the three ids of a key, or a code and its
// description.
void add_row_values(row_batch &batch, const vpfh_row *row, std::span<const sql_column> columns,
                    const describer &describe) {
    for (const sql_column &column : columns) {
        switch (column.part) {
            case value_part::scalar: add_scalar(batch, row, column); break;
            case value_part::key_row:
            case value_part::key_tile:
            case value_part::key_external: add_key_id(batch, row, column); break;
            case value_part::json: add_json(batch, row, column); break;
            case value_part::description: {
                std::optional<std::string> text;
                // Calling an empty std::function throws, so it is tested first; text then stays
                // unset and the cell is NULL.
                if (describe) text = describe(column.source, row);
                if (text)
                    batch.add_text(*text);
                else
                    batch.add_null();
                break;
            }
        }
    }
}

}  // namespace gpkg
