// Tables as the tools read them: opened with their rows left in the file,
// every failure said once as "PROGRAM: PATH: reason", and the rows walked
// one at a time, a row that cannot be read reported by its number and
// skipped.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "dump/table_input.h"
#include "dump/tool_program.h"
#include "vpftable.h"

namespace dump {

// The library's messages while a tool runs: all three of its message
// streams go to one scratch stream, so that what the library says about a
// failed open or a damaged row becomes the reason in the tool's own line,
// and nothing of it reaches the console in the library's own form.
class library_messages {
public:
    library_messages();
    ~library_messages();
    library_messages(const library_messages &) = delete;
    library_messages &operator=(const library_messages &) = delete;

    // What the library wrote since the last call: its last non-empty line,
    // without the table's name in front, or "" when it wrote nothing.
    std::string take_last();

private:
    FILE *scratch_;
    FILE *saved_[3];
};

// The rows FIRST-LAST of --rows, numbered from 1 and inclusive.
struct row_range {
    int64_t first = 1;
    int64_t last = INT64_MAX;
};

// Reads "FIRST-LAST", "FIRST-", "-LAST" or "N"; nullopt when the text is
// none of these, FIRST is below 1 or LAST below FIRST.
std::optional<row_range> parse_row_range(std::string_view text);

// What a walk does with a row that cannot be read: report it, or, on a
// second walk over rows already reported, pass over it in silence.
enum class damaged_rows { report, skip_quietly };

// A table open for reading, closed at the end of scope.
class open_table {
public:
    // Opens path; when it fails, says why (the file, the system's reason,
    // or that it is not a table) and leaves is_open() false.  An index
    // that gives fewer rows than the table file holds is damage, said
    // once ("PATH: index INDEX holds 4 entries for the 12 rows the table
    // file holds"), unless a second open of the table asks for quiet.
    open_table(const program &tool, const std::string &path, library_messages &messages,
               damaged_rows damage = damaged_rows::report);
    // Opens the input's file, named by the path as given, as above.  A
    // copy from a pipe has no index beside it: a table of variable-length
    // rows is refused with that reason, without the wait for a key.
    open_table(const program &tool, const table_input &input, library_messages &messages,
               damaged_rows damage = damaged_rows::report);
    ~open_table() { close_table(&table_); }
    open_table(const open_table &) = delete;
    open_table &operator=(const open_table &) = delete;

    bool is_open() const { return table_.is_open != 0; }
    const table_desc &table() const { return table_; }
    const std::string &path() const { return path_; }
    // status::damaged when the index loses rows, else status::complete.
    status index_damage() const { return index_damage_; }

private:
    // Reports an index that loses rows of file, and keeps the damage.
    void note_index_shortfall(const program &tool, const std::string &file, damaged_rows damage);

    table_desc table_{};
    std::string path_;
    status index_damage_ = status::complete;
};

// The reason an index loses rows, or "" when it accounts for them all.
std::string index_shortfall(const std::string &path, const table_desc &table);

void report_damaged_row(const program &tool, std::string_view path, int64_t n,
                        library_messages &messages);

// The damaged rows of one walk, said so that a table cut short does not
// flood the console: the first ten one by one, as they are met, and the
// rest in one line at the end, "PATH: 52,169 more rows could not be read
// (rows 10,012 to 62,180)".  On a second walk over rows already reported,
// nothing is said.
class damaged_row_reports {
public:
    static constexpr int64_t named = 10;

    damaged_row_reports(const program &tool, std::string_view path, library_messages &messages,
                        damaged_rows damage)
        : tool_(tool), path_(path), messages_(messages), damage_(damage) {}

    void add(int64_t n);
    // Says the rows not named, if any.
    void finish() const;
    bool any() const { return count_ > 0; }

private:
    const program &tool_;
    std::string_view path_;
    library_messages &messages_;
    damaged_rows damage_;
    int64_t count_ = 0;
    int64_t first_unnamed_ = 0;
    int64_t last_ = 0;
};

// 52169 as "52,169".
std::string grouped(int64_t number);

// Gives visit(n, row) every row of range that can be read, in order, until
// it answers false; a row that cannot be read is reported ("PATH: row N:
// reason", the first ten, then a count of the rest at the end) and skipped.  Returns
// status::damaged when any was skipped or the index loses rows, else status::complete.
template <typename Visit>
status walk_rows(const program &tool, const open_table &source, row_range range,
                 library_messages &messages, Visit &&visit,
                 damaged_rows damage = damaged_rows::report) {
    const table_desc &table = source.table();
    const int64_t last = range.last < table.row_count ? range.last : table.row_count;
    status outcome = source.index_damage();
    damaged_row_reports damaged(tool, source.path(), messages, damage);
    for (int64_t n = range.first; n <= last; ++n) {
        table_row row = fetch_row(int32_t(n), table);
        if (row == nullptr) {
            damaged.add(n);
            outcome = status::damaged;
            continue;
        }
        const bool go_on = visit(n, row);
        release_row(row, table);
        if (!go_on) break;
    }
    damaged.finish();
    return outcome;
}

}  // namespace dump
