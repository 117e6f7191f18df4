/*
 * Opens a table and hands out its rows one at a time, through a vpfh handle where that opens and
 * through the classic reader when the handle finds the index damaged. open() makes that choice
 * once; afterwards row() gives the same shape either way, an array with a field_value for each
 * column. The array is a member that the next call overwrites, so a caller must be done with a row
 * before it asks for another. The classic reader's messages are caught in the scratch file of
 * library_messages, which must therefore outlive the tables that use it.
 */
#include "dump/table_access.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "dump/table_info.h"

namespace dump {

namespace {

// The addresses of the library's stream variables, so that library_messages can redirect and
// restore them in a loop.
FILE **library_streams[3] = {&error_stream, &row_error_stream, &console_stream};

// The whole text must be the number: "12x" fails, though number then already holds 12, so callers
// must not use it after false. A leading minus is accepted, a plus or a space is not.
bool parse_number(std::string_view text, int64_t &number) {
    if (text.empty()) return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    return error == std::errc() && end == text.data() + text.size();
}

// Why the handle could not open file, in the system's words where it has
// them; the index is named when it is the file that failed.
std::string open_failure_reason(const vpfh_table *handle, const std::string &file, bool copy) {
    // A failed path that is set and differs from file can only be the index here. The handle is
    // read throughout, so this must run before it is closed.
    const vpfh_status status = vpfh_error(handle);
    const std::string failed = vpfh_error_path(handle);
    const bool index = !failed.empty() && failed != file;
    if (index && copy)
        return "variable-length rows need their index file, which cannot come through a pipe";
    std::string reason;
    if (status == VPFH_NOT_A_TABLE)
        reason = "not a VPF table";
    else if (const int error = vpfh_error_errno(handle); error > 0)
        reason = std::strerror(error);
    else
        reason = vpfh_error_message(handle);
    return index ? "index " + failed + ": " + reason : reason;
}

// The handle's message for row n without the "row N" it begins with.
std::string row_failure_reason(const vpfh_table *handle, int64_t n) {
    // Callers put the row number in front themselves. For row 12, "row 12: too short" becomes "too
    // short", while "row 123: too short" stays whole because a separator must follow the number.
    // When nothing is left, the status text stands in.
    std::string_view message = vpfh_error_message(handle);
    const std::string lead = "row " + std::to_string(n);
    if (message.starts_with(lead + ", ") || message.starts_with(lead + ": "))
        message.remove_prefix(lead.size() + 2);
    if (!message.empty()) return std::string(message);
    return vpfh_status_text(vpfh_error(handle));
}

// Cuts a text that is too long and always ends it with a zero byte; room must be at least 1.
void copy_item(char *to, size_t room, const char *text) {
    std::strncpy(to, text, room - 1);
    to[room - 1] = '\0';
}

// Whether the table file goes on past the end of the last row its index
// gives: only then can the index have lost rows, as the handle has found
// its count and its entries to agree.  Read from the files' last bytes;
// true when they cannot be read, so that the survey decides.
bool bytes_follow_last_row(const std::string &file, bool msb_first) {
    const std::string index = index_file_of(file);
    std::FILE *stream = std::fopen(index.c_str(), "rb");
    if (stream == nullptr) return true;
    unsigned char entry[8];
    // A position of at least 8 after the seek means that 8 more bytes precede the last entry; an
    // index without such bytes is left to the survey.
    const bool read = std::fseek(stream, -8, SEEK_END) == 0 && std::ftell(stream) >= 8 &&
                      std::fread(entry, 1, sizeof entry, stream) == sizeof entry;
    std::fclose(stream);
    struct stat table {};
    if (!read || ::stat(file.c_str(), &table) != 0) return true;
    const auto word = [&](const unsigned char *at) {
        return msb_first
                   ? uint32_t(at[0]) << 24 | uint32_t(at[1]) << 16 | uint32_t(at[2]) << 8 | at[3]
                   : uint32_t(at[3]) << 24 | uint32_t(at[2]) << 16 | uint32_t(at[1]) << 8 | at[0];
    };
    // The entry's two words are the row's offset and length, added in 64 bits so that the sum
    // cannot wrap. Offset 1000 and length 24 end at 1024: a file of 1024 bytes gives false, one of
    // 1100 gives true.
    return int64_t(word(entry)) + int64_t(word(entry + 4)) < int64_t(table.st_size);
}

}  // namespace

// When no temporary file can be made, the streams stay as they were and the messages appear as
// usual.
library_messages::library_messages() : scratch_(std::tmpfile()) {
    for (int i = 0; i < 3; ++i) {
        saved_[i] = *library_streams[i];
        if (scratch_ != nullptr) *library_streams[i] = scratch_;
    }
}

library_messages::~library_messages() {
    // Restored before the scratch file is closed, so that the library is never left with a closed
    // stream.
    for (int i = 0; i < 3; ++i) *library_streams[i] = saved_[i];
    if (scratch_ != nullptr) std::fclose(scratch_);
}

void library_messages::drop() {
    if (scratch_ == nullptr || std::ftell(scratch_) <= 0) return;
    // Flushed first, or buffered text would reach the file after the cut. The rewind makes the
    // next message start at 0 and lets the position tell again whether there is anything to drop.
    std::fflush(scratch_);
    (void)::ftruncate(fileno(scratch_), 0);
    std::rewind(scratch_);
}

// "5" is row 5 alone, "5-" and "-7" leave the open end at the default of row_range, and "-" by
// itself is refused. In "5--3" the last row reads as -3 and fails the order check below.
std::optional<row_range> parse_row_range(std::string_view text) {
    row_range range;
    const size_t dash = text.find('-');
    if (dash == std::string_view::npos) {
        if (!parse_number(text, range.first)) return std::nullopt;
        range.last = range.first;
    } else {
        const std::string_view first = text.substr(0, dash);
        const std::string_view last = text.substr(dash + 1);
        if (first.empty() && last.empty()) return std::nullopt;
        if (!first.empty() && !parse_number(first, range.first)) return std::nullopt;
        if (!last.empty() && !parse_number(last, range.last)) return std::nullopt;
    }
    // A range that holds no row asks for nothing: as much a mistake as row 0.
    if (range.first < 1 || range.last < range.first) return std::nullopt;
    return range;
}

open_table::open_table(const program &tool, const std::string &path, library_messages &messages,
                       damaged_rows damage)
    : messages_(messages), path_(path) {
    open(tool, path, false, damage);
}

// Reports name input.path(), while input.file() is what gets opened.
open_table::open_table(const program &tool, const table_input &input, library_messages &messages,
                       damaged_rows damage)
    : messages_(messages), path_(input.path()) {
    open(tool, input.file(), input.is_copy(), damage);
}

open_table::~open_table() {
    if (handle_ != nullptr) vpfh_close(handle_);
    if (classic_.is_open != 0) {
        // The row goes before the table, as releasing it needs the table's description.
        if (classic_row_ != nullptr) release_row(classic_row_, classic_);
        close_table(&classic_);
        messages_.drop();
    }
}

void open_table::open(const program &tool, const std::string &file, bool copy,
                      damaged_rows damage) {
    vpfh_table *handle = nullptr;
    const vpfh_status status = vpfh_open(file.c_str(), &handle);
    if (status == VPFH_OK) {
        handle_ = handle;
        describe();
        // Needs the schema that describe() has just filled. Only tables without a positive record
        // length are checked, as their rows are found through the index.
        if (schema_.record_length <= 0 && bytes_follow_last_row(file, schema_.msb_first != 0))
            note_index_shortfall(tool, file, damage);
        return;
    }
    // The rows an index that is cut short or miscounted still gives are
    // shown, as damage: through the classic reader, which keeps them.
    const bool index_damaged = status == VPFH_INDEX_DAMAGED && !copy;
    // Taken before the handle is closed, since the reason is read from it; without a handle the
    // failure is put down to memory.
    const std::string reason =
        handle != nullptr ? open_failure_reason(handle, file, copy) : std::strerror(ENOMEM);
    vpfh_close(handle);
    if (index_damaged) {
        open_classic(file);
        // If the classic reader cannot open the table either, the handle's reason is the one
        // reported, and the object holds no open table.
        if (classic_.is_open != 0) {
            note_index_shortfall(tool, file, damage);
            return;
        }
    }
    tool.report(path_, reason);
}

void open_table::describe() {
    const int32_t columns = vpfh_column_count(handle_);
    columns_.assign(size_t(columns), column_def{});
    texts_.clear();
    // At most three texts a column are kept: its name, thematic index and narrative. A short
    // string may hold its characters inside itself, so moving the strings would leave the columns'
    // pointers dangling.
    texts_.reserve(size_t(columns) * 3);  // never moved: the columns point into it
    // An empty text becomes a null pointer; the column name does not pass through here and is kept
    // even when empty.
    const auto kept = [&](const char *text) -> char * {
        if (*text == '\0') return nullptr;
        return texts_.emplace_back(text).data();
    };
    for (int32_t c = 0; c < columns; ++c) {
        vpfh_column_info info{};
        (void)vpfh_column(handle_, c, &info);
        column_def &def = columns_[size_t(c)];
        def.column_name = texts_.emplace_back(info.name).data();
        copy_item(def.column_description, sizeof def.column_description, info.description);
        def.key_kind = info.key_kind;
        copy_item(def.value_table, sizeof def.value_table, info.value_table);
        def.thematic_index = kept(info.thematic_index);
        def.type_code = info.type;
        def.element_count = info.count;
        def.narrative_name = kept(info.narrative);
    }
    // All columns are filled until fill_only() narrows the list. This follows the loop above
    // because filled_column_of() reads the finished definitions.
    for (int32_t c = 0; c < columns; ++c) filled_.push_back(filled_column_of(c));
    copy_item(schema_.table_name, sizeof schema_.table_name, vpfh_table_name(handle_));
    copy_item(schema_.table_description, sizeof schema_.table_description,
              vpfh_description(handle_));
    copy_item(schema_.narrative_table, sizeof schema_.narrative_table,
              vpfh_narrative_table(handle_));
    schema_.column_count = columns;
    schema_.columns = columns_.data();
    schema_.row_count = vpfh_row_count(handle_);
    schema_.record_length = vpfh_record_length(handle_);
    schema_.msb_first = vpfh_byte_order(handle_) == 'M' ? 1 : 0;
    schema_.is_open = 1;
    // Columns that row() does not fill keep count 0 and null data. The extra element matches the
    // columns + 1 that classic_row() copies.
    fields_.assign(size_t(columns) + 1, field_value{0, nullptr});
}

void open_table::open_classic(const std::string &file) {
    // A global of the library: it is 0 just for this call and then gets its former value back.
    const int16_t saved_wait = std::exchange(wait_for_keys, int16_t(0));
    classic_ = vpf_open_table(file.c_str(), storage_file, "rb", nullptr);
    wait_for_keys = saved_wait;
    messages_.drop();
}

// A fixed count of 3 stays 3; a negative count, or type 'X', gives -1, which makes row() ask for
// the count in each row.
open_table::filled_column open_table::filled_column_of(int32_t c) const {
    const column_def &def = columns_[size_t(c)];
    return {c, def.element_count >= 0 && def.type_code != 'X' ? def.element_count : -1};
}

// Returns null and sets reason on failure; reason is left alone on success. n must fit 32 bits, as
// both readers take it so.
table_row open_table::row(int64_t n, std::string &reason) const {
    if (handle_ == nullptr) return classic_row(n, reason);
    const vpfh_row *row = nullptr;
    if (vpfh_row_at(handle_, int32_t(n), &row) != VPFH_OK) {
        reason = row_failure_reason(handle_, n);
        return nullptr;
    }
    field_value *fields = fields_.data();
    for (const filled_column &f : filled_) {
        // A fixed count is the column's in every row.
        const int32_t count = f.fixed_count >= 0 ? f.fixed_count : vpfh_count(row, f.column);
        // The elements are not copied: the field points at what the handle gave, and the cast only
        // suits the field's type.
        fields[f.column] = field_value{count, const_cast<void *>(vpfh_elements(row, f.column))};
    }
    return fields;
}

// Has no effect with the classic reader, which fills every column. Numbers out of range are
// skipped: of 2 and 9 in a table of five columns, only 2 is filled.
void open_table::fill_only(const std::vector<int32_t> &columns) const {
    if (handle_ == nullptr) return;
    filled_.clear();
    for (const int32_t c : columns) {
        if (c < 0 || c >= schema_.column_count) continue;
        filled_.push_back(filled_column_of(c));
    }
    // Clears what the last row left, so that columns no longer filled do not show its values; an
    // array handed out earlier is cleared too.
    fields_.assign(fields_.size(), field_value{0, nullptr});
}

table_row open_table::classic_row(int64_t n, std::string &reason) const {
    // Ends the life of the previous row's elements; the pointer is replaced at once, so the row is
    // not released twice.
    if (classic_row_ != nullptr) release_row(classic_row_, classic_);
    classic_row_ = fetch_row(int32_t(n), classic_);
    messages_.drop();
    if (classic_row_ == nullptr) {
        reason = "cannot be read";
        return nullptr;
    }
    // As the handle gives them: key triplets unpacked.
    const int32_t columns = classic_.column_count;
    // Copies counts and pointers, not elements, so classic_row_ must stay unreleased while the
    // caller uses the row.
    fields_.assign(classic_row_, classic_row_ + columns + 1);
    keys_.clear();
    for (int32_t c = 0; c < columns; ++c) {
        if (classic_.columns[c].type_code != 'K' || classic_row_[c].data == nullptr) continue;
        const auto *packed = static_cast<const unsigned char *>(classic_row_[c].data);
        for (int32_t i = 0; i < classic_row_[c].count; ++i) {
            key_triplet key;
            // Copied bytewise, so the packed triplets need no alignment.
            std::memcpy(&key, packed + size_t(i) * sizeof key, sizeof key);
            keys_.push_back(vpfh_key{key.row_id, key.tile_id, key.external_id, key.size_codes});
        }
    }
    // A second pass, because keys_ may move while it grows and pointers taken earlier would
    // dangle. Both passes must skip the same columns: with key counts 2 and 3, the first column
    // points at key 0 and the second at key 2.
    size_t at = 0;
    for (int32_t c = 0; c < columns; ++c) {
        if (classic_.columns[c].type_code != 'K' || classic_row_[c].data == nullptr) continue;
        // Only the copy is redirected; classic_row_ keeps its own pointers for release_row().
        fields_[size_t(c)].data = keys_.data() + at;
        at += size_t(classic_row_[c].count);
    }
    return fields_.data();
}

void open_table::note_index_shortfall(const program &tool, const std::string &file,
                                      damaged_rows damage) {
    std::string shortfall;
    if (classic_.is_open != 0) {
        shortfall = index_shortfall(file, classic_);
    } else {
        // What the table file holds past the rows its index gives is
        // surveyed by the classic reader.
        open_classic(file);
        if (classic_.is_open != 0) {
            shortfall = index_shortfall(file, classic_);
            // Opened just for the survey while the handle serves the rows; the reset keeps the
            // destructor from closing it again.
            close_table(&classic_);
            classic_ = table_desc{};
            messages_.drop();
        }
    }
    if (shortfall.empty()) return;
    // Recorded even when the caller did not ask for a report.
    index_damage_ = status::damaged;
    if (damage == damaged_rows::report) tool.report(path_, shortfall);
}

std::string index_shortfall(const std::string &path, const table_desc &table) {
    index_survey survey{};
    // An empty result means that there is nothing to tell, also when the survey does not succeed.
    if (survey_index(path.c_str(), table, &survey) != 1) return {};
    std::string reason = "index " + index_file_of(path) + " holds " +
                         std::to_string(survey.entries) +
                         (survey.entries == 1 ? " entry" : " entries");
    if (survey.count != survey.entries)
        reason += " (its count says " + std::to_string(survey.count) + ")";
    return reason + " for the " + std::to_string(survey.rows) +
           (survey.rows == 1 ? " row" : " rows") + " the table file holds";
}

// Rows must come in ascending order, as finish() gives the unnamed ones as a range from first to
// last. They are counted even when nothing is reported.
void damaged_row_reports::add(int64_t n, std::string_view reason) {
    ++count_;
    last_ = n;
    if (damage_ == damaged_rows::report && count_ <= named) {
        report_damaged_row(tool_, path_, n, reason);
        return;
    }
    if (count_ == named + 1) first_unnamed_ = n;
}

// Call once after the last add(). With named at 3 and five damaged rows, this tells of 2 more; the
// range may also span rows that were read well.
void damaged_row_reports::finish() const {
    if (damage_ != damaged_rows::report || count_ <= named) return;
    const int64_t more = count_ - named;
    std::string line =
        grouped(more) + (more == 1 ? " more row" : " more rows") + " could not be read (";
    line += more == 1 ? "row " + grouped(last_)
                      : "rows " + grouped(first_unnamed_) + " to " + grouped(last_);
    tool_.report(path_, line + ")");
}

std::string grouped(int64_t number) {
    const std::string digits = std::to_string(number);
    const size_t sign = number < 0 ? 1 : 0;
    std::string text(digits, 0, sign);
    for (size_t i = sign; i < digits.size(); ++i) {
        // A comma goes where a multiple of three digits remains: 1234567 becomes "1,234,567". The
        // test against sign keeps -123 from becoming "-,123".
        if (i > sign && (digits.size() - i) % 3 == 0) text.push_back(',');
        text.push_back(digits[i]);
    }
    return text;
}

void report_damaged_row(const program &tool, std::string_view path, int64_t n,
                        std::string_view reason) {
    tool.report(path, "row " + std::to_string(n) + ": " + std::string(reason));
}

}  // namespace dump
