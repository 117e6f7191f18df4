/*
 * Turns features of one class into GeoJSON Feature objects. The constructor does the work that is
 * the same for all of them: it builds the opening text up to the id and picks the columns to
 * write, with their quoted labels. After that, write is const and only fills in what changes,
 * choosing each value's JSON form by its column type. Values with no JSON form, such as null codes
 * and NaN, come out as null.
 */
#include "export/feature_json.h"

#include <cmath>
#include <string_view>

#include "dump/geometry_json.h"
#include "dump/text_encoding.h"
#include "numbers/numbers.h"

namespace vpfexport {

namespace {

// Both null codes lie one above the lowest value of their type; the lowest value itself is written
// as a number.
constexpr int32_t int_null = -2147483647;
constexpr int16_t short_null = -32767;

bool is_coordinate(char type) { return type == 'C' || type == 'Z' || type == 'B' || type == 'Y'; }

// A text up to its first NUL, without trailing blanks.
std::string_view trimmed(const char *text, int32_t length) {
    // Seven bytes holding AB, two blanks, a NUL and xx give AB. Without a NUL the whole length is
    // taken; leading blanks stay. The result is a view into text, with no NUL promised at its end.
    std::string_view bytes(text, size_t(length));
    bytes = bytes.substr(0, bytes.find('\0'));
    const size_t end = bytes.find_last_not_of(' ');
    return end == std::string_view::npos ? std::string_view() : bytes.substr(0, end + 1);
}

template <typename Number>
void shortest(dump::output &out, Number value) {
    // JSON has no way to write NaN or an infinity as a number.
    if (std::isnan(value) || std::isinf(value)) return out.text("null");
    out.commit_to(
        numbers::put_shortest<numbers::style::json>(out.reserve(numbers::number_room), value));
}

void key_json(dump::output &out, const vpfh_key &key) {
    const struct {
        const char *label;
        int32_t id;
        unsigned shift;
    } ids[] = {{"\"row\":", key.row_id, 6},
               {"\"tile\":", key.tile_id, 4},
               {"\"external\":", key.external_id, 2}};
    const char *separator = "{";
    for (const auto &id : ids) {
        // width_codes holds two bits for each part, and zero means the part is absent. With 0x50
        // the row and tile codes are both 1 and the external code is 0, so the key is written as
        // {"row":3,"tile":2} for row 3 in tile 2.
        if (((key.width_codes >> id.shift) & 3u) == 0) continue;
        out.text(separator);
        out.text(id.label);
        out.number(id.id, "");
        separator = ",";
    }
    // separator is still the opening brace when no part was written, so both braces are needed.
    out.text(*separator == '{' ? "{}" : "}");
}

template <typename Position>
void position_json(dump::output &out, const Position &p) {
    out.character('[');
    shortest(out, p.x);
    out.character(',');
    shortest(out, p.y);
    // Decided at compile time by whether the type has a z, so one template serves two and three
    // dimensions.
    if constexpr (requires { p.z; }) {
        out.character(',');
        shortest(out, p.z);
    }
    out.character(']');
}

void element_json(dump::output &out, const vpfh_row *row, int32_t col, char type, int32_t i) {
    // i is not checked here: write_value passes only indexes below the row's count.
    const void *elements = vpfh_elements(row, col);
    switch (type) {
        case 'I': {
            const int32_t v = static_cast<const int32_t *>(elements)[i];
            return v == int_null ? out.text("null") : out.number(v, "");
        }
        case 'S': {
            const int16_t v = static_cast<const int16_t *>(elements)[i];
            return v == short_null ? out.text("null") : out.number(v, "");
        }
        case 'F': return shortest(out, static_cast<const float *>(elements)[i]);
        case 'R': return shortest(out, static_cast<const double *>(elements)[i]);
        case 'D': {
            // Dates lie end to end, 20 bytes each, so the third one starts at byte 40.
            const std::string_view date = trimmed(static_cast<const char *>(elements) + 20 * i, 20);
            return date.empty() ? out.text("null") : dump::json_string(out, date);
        }
        case 'K': return key_json(out, static_cast<const vpfh_key *>(elements)[i]);
        case 'C': return position_json(out, static_cast<const vpfh_coord2f *>(elements)[i]);
        case 'Z': return position_json(out, static_cast<const vpfh_coord3f *>(elements)[i]);
        case 'B': return position_json(out, static_cast<const vpfh_coord2d *>(elements)[i]);
        case 'Y': return position_json(out, static_cast<const vpfh_coord3d *>(elements)[i]);
        default: return out.text("null");
    }
}

}  // namespace

feature_json::feature_json(vpfh_table *table, const vpfdb_feature_class &item,
                           std::string class_label, bool decode)
    : class_(item) {
    head_ = "{\"type\":\"Feature\"";
    if (!class_label.empty()) head_ += ",\"class\":" + dump::json_quoted(class_label);
    head_ += ",\"id\":";
    for (int32_t c = 0; c < vpfh_column_count(table); ++c) {
        vpfh_column_info info{};
        // A skipped column leaves no gap in the output, but c still advances, so each property
        // keeps its true column number.
        if (vpfh_column(table, c, &info) != VPFH_OK || info.type == 'X') continue;
        const std::string name = info.name;
        if (name == "ID") continue;  // the feature's id
        // Decoding needs a named value table and a single value to look up. A text is one value
        // whatever its count, while integers qualify only with a count of 1.
        const bool coded = decode && *info.value_table != '\0' &&
                           (info.type == 'I' || info.type == 'S' || info.type == 'T') &&
                           (info.count == 1 || info.type == 'T');
        properties_.push_back(
            {c, dump::json_quoted(name) + ":", info.type, info.count, coded, name});
    }
}

void feature_json::write_value(dump::output &out, const property &p, const vpfh_row *row) const {
    if (p.type == 'T') {
        int32_t length = 0;
        const char *text = vpfh_text(row, p.column, &length);
        const std::string_view value = text != nullptr ? trimmed(text, length) : "";
        // A fixed text of blanks only is null; a variable one empty.
        if (value.empty() && p.count != -1) return out.text("null");
        return dump::json_string(out, value);
    }
    const int32_t count = vpfh_count(row, p.column);
    // A column declared with one element gives a bare value, others an array as long as this row's
    // count. Without elements, a coordinate column becomes null and the rest an empty array.
    if (p.count == 1) {
        if (count < 1) return out.text("null");
        return element_json(out, row, p.column, p.type, 0);
    }
    if (is_coordinate(p.type) && count <= 0) return out.text("null");
    out.character('[');
    for (int32_t i = 0; i < count; ++i) {
        if (i > 0) out.character(',');
        element_json(out, row, p.column, p.type, i);
    }
    out.character(']');
}

void feature_json::write_description(dump::output &out, const property &p,
                                     const vpfh_row *row) const {
    const char *description = nullptr;
    const char *table = class_.feature_table;
    if (p.type == 'T') {
        int32_t length = 0;
        const char *text = vpfh_text(row, p.column, &length);
        if (text != nullptr) {
            // Copied because the lookup takes a text ending in NUL, which a trimmed view need not
            // have.
            const std::string value(trimmed(text, length));
            if (!value.empty())
                description =
                    vpfdb_decode_text(class_.coverage, table, p.name.c_str(), value.c_str());
        }
    } else if (vpfh_count(row, p.column) >= 1 && !vpfh_is_null(row, p.column, 0)) {
        const int32_t value =
            p.type == 'I' ? vpfh_ints(row, p.column)[0] : int32_t(vpfh_shorts(row, p.column)[0]);
        description = vpfdb_decode_int(class_.coverage, table, p.name.c_str(), value);
    }
    // Brings its own comma, as it always follows the value it describes.
    out.text(",");
    dump::json_string(out, p.name + "_DESCRIPTION");
    out.character(':');
    if (description == nullptr) return out.text("null");
    dump::json_string(out, description);
}

void feature_json::write(dump::output &out, const vpfdb_feature &feature,
                         const std::vector<int32_t> &merged_ids) const {
    out.text(head_);
    out.number(feature.id, ",\"geometry\":");
    dump::write_geometry_json(out, feature.geometry);
    out.text(",\"properties\":{");
    // Still true after the loop when the class has no columns to write; the two optional members
    // below then leave out their leading comma.
    bool first = true;
    for (const property &p : properties_) {
        if (!first) out.character(',');
        first = false;
        out.text(p.label);
        write_value(out, p, feature.attributes);
        if (p.decoded) write_description(out, p, feature.attributes);
    }
    if (feature.text != nullptr) {
        out.text(first ? "\"STRING\":" : ",\"STRING\":");
        // Written by its stated length, without the trimming that column texts get.
        dump::json_string(out, std::string_view(feature.text, size_t(feature.text_length)));
        first = false;
    }
    if (!merged_ids.empty()) {
        out.text(first ? "\"merged_ids\":[" : ",\"merged_ids\":[");
        for (size_t i = 0; i < merged_ids.size(); ++i)
            out.number(merged_ids[i], i + 1 < merged_ids.size() ? "," : "");
        out.character(']');
    }
    // Closes properties, which also holds the merged ids, and then the feature.
    out.text("}}");
}

}  // namespace vpfexport
