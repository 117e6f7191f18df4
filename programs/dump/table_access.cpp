#include "dump/table_access.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "dump/table_info.h"

namespace dump {

namespace {

FILE **library_streams[3] = {&error_stream, &row_error_stream, &console_stream};

std::string read_all(FILE *stream) {
    std::string text;
    const long end = std::ftell(stream);
    if (end <= 0) return text;
    text.resize(size_t(end));
    std::rewind(stream);
    text.resize(std::fread(text.data(), 1, text.size(), stream));
    return text;
}

// The last line with text in it, without the "DIRECTORY/TABLE >>> " and
// the name of the library's call that lead its row messages.
std::string last_line_of(std::string_view text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.remove_suffix(1);
    const size_t line_start = text.rfind('\n');
    if (line_start != std::string_view::npos) text.remove_prefix(line_start + 1);
    if (const size_t marker = text.find(" >>> "); marker != std::string_view::npos)
        text.remove_prefix(marker + 5);
    const size_t colon = text.find(": ");
    if (colon != std::string_view::npos &&
        text.substr(0, colon).find_first_not_of("abcdefghijklmnopqrstuvwxyz_") ==
            std::string_view::npos)
        text.remove_prefix(colon + 2);
    return std::string(text);
}

bool parse_number(std::string_view text, int64_t &number) {
    if (text.empty()) return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    return error == std::errc() && end == text.data() + text.size();
}

std::string open_failure_reason(const std::string &path) {
    const int32_t error = vpf_open_error();
    const std::string file = vpf_open_error_path();
    if (error == VPF_ERROR_NOT_A_TABLE) return "not a VPF table";
    const std::string reason = error > 0 ? std::strerror(error) : "cannot be opened";
    if (!file.empty() && file != path) return "index " + file + ": " + reason;
    return reason;
}

}  // namespace

library_messages::library_messages() : scratch_(std::tmpfile()) {
    for (int i = 0; i < 3; ++i) {
        saved_[i] = *library_streams[i];
        if (scratch_ != nullptr) *library_streams[i] = scratch_;
    }
}

library_messages::~library_messages() {
    for (int i = 0; i < 3; ++i) *library_streams[i] = saved_[i];
    if (scratch_ != nullptr) std::fclose(scratch_);
}

std::string library_messages::take_last() {
    if (scratch_ == nullptr || std::ftell(scratch_) <= 0) return {};
    std::string line = last_line_of(read_all(scratch_));
    // Emptied, so that the scratch holds one call's messages at most.
    std::fflush(scratch_);
    (void)::ftruncate(fileno(scratch_), 0);
    std::rewind(scratch_);
    return line;
}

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
    : path_(path) {
    table_ = vpf_open_table(path.c_str(), storage_file, "rb", nullptr);
    (void)messages.take_last();  // the library's own word on a short index among them
    if (table_.is_open == 0) {
        tool.report(path, open_failure_reason(path));
        return;
    }
    note_index_shortfall(tool, path, damage);
}

void open_table::note_index_shortfall(const program &tool, const std::string &file,
                                      damaged_rows damage) {
    const std::string shortfall = index_shortfall(file, table_);
    if (shortfall.empty()) return;
    index_damage_ = status::damaged;
    if (damage == damaged_rows::report) tool.report(path_, shortfall);
}

std::string index_shortfall(const std::string &path, const table_desc &table) {
    index_survey survey{};
    if (survey_index(path.c_str(), table, &survey) != 1) return {};
    std::string reason = "index " + index_file_of(path) + " holds " +
                         std::to_string(survey.entries) +
                         (survey.entries == 1 ? " entry" : " entries");
    if (survey.count != survey.entries)
        reason += " (its count says " + std::to_string(survey.count) + ")";
    return reason + " for the " + std::to_string(survey.rows) +
           (survey.rows == 1 ? " row" : " rows") + " the table file holds";
}

open_table::open_table(const program &tool, const table_input &input, library_messages &messages,
                       damaged_rows damage)
    : path_(input.path()) {
    if (!input.is_copy()) {
        table_ = vpf_open_table(input.file().c_str(), storage_file, "rb", nullptr);
        (void)messages.take_last();  // the library's own word on a short index among them
        if (table_.is_open == 0) {
            tool.report(path_, open_failure_reason(input.file()));
            return;
        }
        note_index_shortfall(tool, input.file(), damage);
        return;
    }
    const int16_t saved_wait = std::exchange(wait_for_keys, int16_t(0));
    table_ = vpf_open_table(input.file().c_str(), storage_file, "rb", nullptr);
    wait_for_keys = saved_wait;
    (void)messages.take_last();
    if (table_.is_open != 0) return;
    const std::string failed = vpf_open_error_path();
    tool.report(path_, !failed.empty() && failed != input.file()
                           ? "variable-length rows need their index file, which cannot come "
                             "through a pipe"
                           : open_failure_reason(input.file()));
}

void damaged_row_reports::add(int64_t n) {
    ++count_;
    last_ = n;
    if (damage_ == damaged_rows::report && count_ <= named) {
        report_damaged_row(tool_, path_, n, messages_);
        return;
    }
    (void)messages_.take_last();
    if (count_ == named + 1) first_unnamed_ = n;
}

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
        if (i > sign && (digits.size() - i) % 3 == 0) text.push_back(',');
        text.push_back(digits[i]);
    }
    return text;
}

void report_damaged_row(const program &tool, std::string_view path, int64_t n,
                        library_messages &messages) {
    std::string reason = messages.take_last();
    const std::string row = "row " + std::to_string(n);
    // The library names the row itself in some of its messages.
    if (reason.starts_with(row + ": ")) reason.erase(0, row.size() + 2);
    tool.report(path, row + ": " + (reason.empty() ? "cannot be read" : reason));
}

}  // namespace dump
