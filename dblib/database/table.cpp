/*
 * Opens tables by looking their names up in a listing already read, and reads single cells of
 * their rows as optional values. open_table reports a failure through the outcome and reason of
 * its result, which then holds no handle. text_value, int_value and real_value take a column
 * number as table::column returns it, so the -1 of an absent column simply becomes nullopt. They
 * also lean on each other: real_value falls back on int_value, which falls back on text_value.
 */
#include "database/table.h"

#include <charconv>
#include <cmath>

#include "database/names.h"

namespace vpfdb_detail {

table &table::operator=(table &&other) noexcept {
    // A self-move without this test would close the handle and then lose it.
    if (this != &other) {
        vpfh_close(handle_);
        handle_ = other.handle_;
        other.handle_ = nullptr;
    }
    return *this;
}

// Columns whose description cannot be read are passed over, and the first match wins. Matching
// goes through same_name, so trailing blanks and a version suffix are ignored as well as case.
int32_t table::column(std::string_view name) const {
    const int32_t count = column_count();
    for (int32_t n = 0; n < count; ++n) {
        vpfh_column_info info{};
        if (vpfh_column(handle_, n, &info) == VPFH_OK && same_name(info.name, name)) return n;
    }
    return -1;
}

std::string joined(const std::string &dir_path, std::string_view name) {
    if (dir_path.empty()) return std::string(name);
    if (dir_path.back() == '/') return dir_path + std::string(name);
    return dir_path + "/" + std::string(name);
}

opened_table open_table(const directory &dir, const std::vector<entry> &entries,
                        const std::string &dir_path, std::string_view name) {
    opened_table result;
    result.path = joined(dir_path, name);
    // Checked before the lookup, so a name such as ".." is refused whatever the listing holds.
    if (std::string fault = component_fault(name); !fault.empty()) {
        result.outcome = open_outcome::refused;
        result.reason = fault;
        return result;
    }
    const entry *found = find_entry(entries, name);
    if (found == nullptr) {
        result.reason = "not found";
        return result;
    }
    // From here on the spelling found on disc is used, since the name asked for may differ from it
    // in case or suffix.
    result.path = joined(dir_path, found->name);
    // A missing index is no failure yet: the handle is asked to open the table without one, and
    // only its status decides.
    const entry *index = find_entry_by_key(entries, index_key(found->name));
    vpfh_open_options options{};
    options.directory_fd = dir.fd();
    options.flags = VPFH_BENEATH;
    options.index_path = index != nullptr ? index->name.c_str() : nullptr;
    vpfh_table *handle = nullptr;
    const vpfh_status status = vpfh_open_ex(found->name.c_str(), &options, &handle);
    // Taken over before the status is looked at, because a failed open may also leave a handle,
    // which carries the message.
    result.handle = table(handle);
    if (status == VPFH_OK) {
        result.outcome = open_outcome::opened;
        return result;
    }
    result.outcome = status == VPFH_OUTSIDE_TREE ? open_outcome::refused
                     : status == VPFH_NOT_FOUND  ? open_outcome::not_found
                                                 : open_outcome::failed;
    const char *message = handle != nullptr ? vpfh_error_message(handle) : nullptr;
    // The text is copied into reason here, before the handle it comes from is closed below.
    result.reason = message != nullptr && *message != '\0' ? message : vpfh_status_text(status);
    // The table itself was in the listing, so a file not found is put down to the index that the
    // listing lacks.
    if (status == VPFH_NOT_FOUND && index == nullptr) result.reason = "its index file is missing";
    result.handle = table();
    return result;
}

std::optional<std::string> text_value(const vpfh_row *row, int32_t col) {
    if (col < 0) return std::nullopt;
    int32_t length = 0;
    const char *text = vpfh_text(row, col, &length);
    if (text == nullptr || length <= 0) return std::nullopt;
    const std::string_view value = trimmed(std::string_view(text, size_t(length)));
    if (value.empty()) return std::nullopt;
    return std::string(value);
}

std::optional<int32_t> int_value(const vpfh_row *row, int32_t col) {
    // Only the first value of a column is read, so a column of several gives its element 0.
    if (col < 0 || vpfh_count(row, col) < 1 || vpfh_is_null(row, col, 0)) return std::nullopt;
    if (const int32_t *ints = vpfh_ints(row, col)) return ints[0];
    if (const int16_t *shorts = vpfh_shorts(row, col)) return shorts[0];
    if (const vpfh_key *keys = vpfh_keys(row, col)) return keys[0].row_id;
    // Some products store a code as text ("3").
    if (const std::optional<std::string> text = text_value(row, col)) {
        int32_t value = 0;
        const char *end = text->data() + text->size();
        const auto parsed = std::from_chars(text->data(), end, value);
        // The whole text must be a number in range: "3" gives 3, but "3a" and "3.5" give nullopt.
        if (parsed.ec == std::errc() && parsed.ptr == end) return value;
    }
    return std::nullopt;
}

std::optional<double> real_value(const vpfh_row *row, int32_t col) {
    if (col < 0 || vpfh_count(row, col) < 1 || vpfh_is_null(row, col, 0)) return std::nullopt;
    if (const float *floats = vpfh_floats(row, col)) return double(floats[0]);
    if (const double *doubles = vpfh_doubles(row, col)) return doubles[0];
    // Reached by integers, keys and text, so a text "3" gives 3.0 while "2.5" gives nullopt.
    if (const std::optional<int32_t> whole = int_value(row, col)) return double(*whole);
    return std::nullopt;
}

namespace {

template <typename Number>
void append_number(std::string &out, Number value) {
    if (!std::isfinite(double(value))) {
        out += std::isnan(double(value)) ? "nan" : value < 0 ? "-inf" : "inf";
        return;
    }
    char buffer[64];
    // The shortest form that reads back as the same value; for a double that is at most 24
    // characters, well within the buffer.
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, written.ptr);
}

void append_key(std::string &out, const vpfh_key &key) {
    const auto id = [&](unsigned code, int32_t value) {
        // Two bits of width_codes belong to each id, and zero there means the id is absent. With
        // width_codes 0x50, row 12 and tile 3 the codes are 1, 1 and 0, which gives "12/3/-".
        if ((code & 3u) == 0)
            out += '-';
        else
            append_number(out, value);
    };
    id(key.width_codes >> 6, key.row_id);
    out += '/';
    id(key.width_codes >> 4, key.tile_id);
    out += '/';
    id(key.width_codes >> 2, key.external_id);
}

}  // namespace

std::optional<std::string> shown_value(const vpfh_table *handle, const vpfh_row *row, int32_t col) {
    vpfh_column_info info{};
    if (vpfh_column(handle, col, &info) != VPFH_OK) return std::nullopt;
    if (info.type == 'T' || info.type == 'D') return text_value(row, col);
    const int32_t count = vpfh_count(row, col);
    if (count <= 0 || (count == 1 && vpfh_is_null(row, col, 0))) return std::nullopt;
    std::string out;
    for (int32_t i = 0; i < count; ++i) {
        if (i > 0) out += ' ';
        switch (info.type) {
            case 'I': append_number(out, vpfh_ints(row, col)[i]); break;
            case 'S': append_number(out, int32_t(vpfh_shorts(row, col)[i])); break;
            case 'F': append_number(out, vpfh_floats(row, col)[i]); break;
            case 'R': append_number(out, vpfh_doubles(row, col)[i]); break;
            case 'K': append_key(out, vpfh_keys(row, col)[i]); break;
            default: {
                double position[3];
                // One position is read only to learn whether the column yields any; its numbers
                // are not used.
                if (vpfh_positions(row, col, position, 1) < 1) return std::nullopt;
                // Only a count of positions is kept in a header record.
                out = std::to_string(count) + " positions";
                return out;
            }
        }
    }
    return out;
}

}  // namespace vpfdb_detail
