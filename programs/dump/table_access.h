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
#include <vector>

#include "dump/table_input.h"
#include "dump/tool_program.h"
#include "vpfhandle.h"
#include "vpftable.h"

namespace dump {

// The classic library kept off the console while a tool runs: its three
// message streams go to a scratch stream that nobody reads.  Only a table
// whose index the handle refuses is read through the classic calls, so
// that the rows its index gives are still shown; the tool words every
// message itself.
class library_messages {
public:
    library_messages();
    ~library_messages();
    library_messages(const library_messages &) = delete;
    library_messages &operator=(const library_messages &) = delete;

    // Drops what the library wrote so far.
    void drop();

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

// A table open for reading through a handle, closed at the end of scope.
// Its schema is given in the shape the formats take (a table_desc whose
// columns are filled, with no stream of its own), and its rows as one
// count and pointer per column that borrow the handle's row: elements as
// the handle decodes them (key triplets as vpfh_key).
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
    // rows is refused with that reason.
    open_table(const program &tool, const table_input &input, library_messages &messages,
               damaged_rows damage = damaged_rows::report);
    ~open_table();
    open_table(const open_table &) = delete;
    open_table &operator=(const open_table &) = delete;

    bool is_open() const { return handle_ != nullptr || classic_.is_open != 0; }
    const table_desc &table() const { return handle_ != nullptr ? schema_ : classic_; }
    const std::string &path() const { return path_; }
    // status::damaged when the index loses rows, else status::complete.
    status index_damage() const { return index_damage_; }

    // Row n's values, valid until the next call; nullptr with reason set
    // ("column 7 (COORDINATES): count 9000 runs past the row's end") when
    // the row cannot be read.
    table_row row(int64_t n, std::string &reason) const;
    // Rows from now on fill only these columns (for a walk that reads no
    // other); the others are left with no elements.  Every column at first.
    void fill_only(const std::vector<int32_t> &columns) const;

private:
    void open(const program &tool, const std::string &file, bool copy, damaged_rows damage);
    void describe();
    // The classic open of a table whose index the handle refuses.
    void open_classic(const std::string &file);
    // Reports an index that loses rows of file, and keeps the damage.
    void note_index_shortfall(const program &tool, const std::string &file, damaged_rows damage);
    table_row classic_row(int64_t n, std::string &reason) const;

    vpfh_table *handle_ = nullptr;
    table_desc schema_{};
    std::vector<column_def> columns_;
    std::vector<std::string> texts_;  // the columns' names and items that schema_ points to
    mutable std::vector<field_value> fields_;
    struct filled_column {
        int32_t column;
        int32_t fixed_count;  // -1: the row's own
    };
    filled_column filled_column_of(int32_t c) const;
    mutable std::vector<filled_column> filled_;  // the columns a row fills
    mutable std::vector<vpfh_key> keys_;         // a classic row's key triplets
    table_desc classic_{};
    mutable table_row classic_row_ = nullptr;
    library_messages &messages_;
    std::string path_;
    status index_damage_ = status::complete;
};

// The reason an index loses rows, or "" when it accounts for them all.
std::string index_shortfall(const std::string &path, const table_desc &table);

// "PATH: row N: reason".
void report_damaged_row(const program &tool, std::string_view path, int64_t n,
                        std::string_view reason);

// The damaged rows of one walk, said so that a table cut short does not
// flood the console: the first ten one by one, as they are met, and the
// rest in one line at the end, "PATH: 52,169 more rows could not be read
// (rows 10,012 to 62,180)".  On a second walk over rows already reported,
// nothing is said.
class damaged_row_reports {
public:
    static constexpr int64_t named = 10;

    damaged_row_reports(const program &tool, std::string_view path, damaged_rows damage)
        : tool_(tool), path_(path), damage_(damage) {}

    void add(int64_t n, std::string_view reason);
    // Says the rows not named, if any.
    void finish() const;
    bool any() const { return count_ > 0; }

private:
    const program &tool_;
    std::string_view path_;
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
status walk_rows(const program &tool, const open_table &source, row_range range, Visit &&visit,
                 damaged_rows damage = damaged_rows::report) {
    const int64_t rows = source.table().row_count;
    const int64_t last = range.last < rows ? range.last : rows;
    status outcome = source.index_damage();
    damaged_row_reports damaged(tool, source.path(), damage);
    std::string reason;
    for (int64_t n = range.first; n <= last; ++n) {
        const table_row row = source.row(n, reason);
        if (row == nullptr) {
            damaged.add(n, reason);
            outcome = status::damaged;
            continue;
        }
        if (!visit(n, row)) break;
    }
    damaged.finish();
    return outcome;
}

}  // namespace dump
