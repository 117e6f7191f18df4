/*
 * Turns the rows of one table after another into text, CSV, JSON Lines or one GeoJSON
 * FeatureCollection, and decides beforehand which columns take part. lay_out resolves column names
 * to column numbers or to an error; begin_table then builds a label and a pair of writers for each
 * shown column, and write_row sends each row to the function of its format. Columns whose values
 * have a bounded length are grouped into runs, so that a whole run is written into one reservation
 * of the output. Some flags outlive a table, which is how separators and the GeoJSON brackets come
 * out right over several tables. begin_table must come before the rows of its table, and finish
 * after the last table.
 */
#include "dump/table_formats.h"

#include <algorithm>
#include <cstring>

#include "dump/column_names.h"
#include "dump/value_format.h"
#include "numbers/numbers.h"
#include "vpftypes.h"

namespace dump {

namespace {

bool is_coordinate(char type_code) {
    return type_code == 'C' || type_code == 'Z' || type_code == 'B' || type_code == 'Y';
}

bool is_integer(char type_code) { return type_code == 'I' || type_code == 'S'; }

// A feature's id: the integer of its id column, none for the null value.
std::optional<int32_t> feature_id(char type_code, const void *data) {
    // The width read must match the column: 'S' elements are 16 bits wide, and anything else is
    // read as 32 bits. lay_out picks an id column only when it is 'I' or 'S', so no other type
    // gets here.
    if (type_code == 'S') {
        const int16_t id = *static_cast<const int16_t *>(data);
        return id != -32767 ? std::optional<int32_t>(id) : std::nullopt;
    }
    const int32_t id = *static_cast<const int32_t *>(data);
    return id != VPF_NULL_INT ? std::optional<int32_t>(id) : std::nullopt;
}

std::string quoted_name(std::string_view name) {
    std::string quoted(1, '\'');
    quoted += name;
    quoted += '\'';
    return quoted;
}

// Folds only the letters A to Z, whatever the locale; other bytes must be equal. The sizes are
// compared first because std::equal takes its length from a alone.
bool same_letters(std::string_view a, std::string_view b) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [&](char x, char y) { return lower(x) == lower(y); });
}

// The column of that name: names are upper case by habit, so case does
// not count, but an exact match wins over columns that differ only in
// case.  A name that two columns match only so is an error.
struct found_column {
    int32_t column = -1;
    std::string error;
};

// An exact match returns at once, dropping any clash noted before it: with columns "Id", "ID" and
// "id", the name "id" first records an error at the second column, then yields column 2 without
// one.
found_column find_column(const table_desc &table, std::string_view name) {
    found_column found;
    for (int32_t c = 0; c < table.column_count; ++c) {
        const std::string_view candidate = table.columns[c].column_name;
        if (candidate == name) return {c, {}};
        if (!same_letters(candidate, name)) continue;
        if (found.column >= 0)
            found.error = "column name " + quoted_name(name) + " fits both " +
                          quoted_name(table.columns[found.column].column_name) + " and " +
                          quoted_name(candidate);
        else
            found.column = c;
    }
    if (found.column < 0) found.error = "no column " + quoted_name(name);
    // Callers test only for a negative column, so a name that fits two columns must not leave the
    // first of them behind.
    if (!found.error.empty()) found.column = -1;
    return found;
}

}  // namespace

std::optional<dump_format> parse_dump_format(std::string_view name) {
    if (name == "text") return dump_format::text;
    if (name == "csv") return dump_format::csv;
    if (name == "jsonl") return dump_format::jsonl;
    if (name == "geojson") return dump_format::geojson;
    return std::nullopt;
}

table_layout lay_out(const table_desc &table, const std::vector<std::string> &names,
                     const std::optional<std::string> &geometry, dump_format format) {
    table_layout layout;
    if (names.empty()) {
        for (int32_t c = 0; c < table.column_count; ++c)
            if (is_dumped(table.columns[c])) layout.columns.push_back(c);
    } else {
        // Keeps every column named, even one that is_dumped turns down, so that naming such a
        // column twice is still an error although it is never shown.
        std::vector<int32_t> named;
        for (const std::string &name : names) {
            const found_column found = find_column(table, name);
            if (found.column < 0) {
                layout.error = found.error;
                return layout;
            }
            if (std::find(named.begin(), named.end(), found.column) != named.end()) {
                layout.error = "column " + quoted_name(table.columns[found.column].column_name) +
                               " named twice";
                return layout;
            }
            named.push_back(found.column);
            if (is_dumped(table.columns[found.column])) layout.columns.push_back(found.column);
        }
    }
    // The other formats leave geometry and id at -1, which equals no column number.
    if (format != dump_format::geojson) return layout;
    if (geometry) {
        const found_column found = find_column(table, *geometry);
        layout.geometry = found.column;
        if (layout.geometry < 0) {
            layout.error = found.error;
        } else if (!is_coordinate(table.columns[layout.geometry].type_code)) {
            layout.error = "column " + quoted_name(*geometry) + " holds no coordinates";
        }
    } else {
        for (int32_t c = 0; c < table.column_count && layout.geometry < 0; ++c)
            if (is_coordinate(table.columns[c].type_code)) layout.geometry = c;
        if (layout.geometry < 0) layout.error = "no coordinate column for GeoJSON";
    }
    // The id does not depend on the names asked for: column 0 serves even when it was not named.
    // It must have exactly one element, since feature_id reads a single integer.
    if (table.column_count > 0 && is_integer(table.columns[0].type_code) &&
        table.columns[0].element_count == 1)
        layout.id = 0;
    return layout;
}

table_writer::table_writer(output &out, dump_format format, byte_form form, bool several)
    : out_(out), format_(format), form_(form), several_(several) {}

void table_writer::begin_table(std::string_view path, const table_desc &table,
                               const table_layout &layout) {
    // Only the address is kept, so the table must stay alive and in place until its last row is
    // written. The layout is copied; for GeoJSON it must be free of error, because write_feature
    // uses its geometry as an index unchecked.
    table_ = &table;
    layout_ = layout;
    shown_.clear();
    properties_.clear();
    // JSON keys must differ: a name given twice keeps both values.
    const std::vector<std::string> keys = unique_column_names(table);
    // The keys are indexed by the column's number in the table, not by its place among the shown
    // ones.
    for (const int32_t c : layout_.columns) {
        const column_def &column = table.columns[c];
        if (format_ == dump_format::text)
            shown_.push_back(
                shown(c, utf8_text(column.column_name, form_) + " (" + column.type_code + ")"));
        else
            shown_.push_back(shown(c, ',' + json_quoted(keys[size_t(c)]) + ':'));
        // write_feature writes the id and the geometry itself, outside the properties. The label
        // is cut back to its real length here because shown() measures it afresh before padding.
        if (c != layout_.id && c != layout_.geometry) {
            // The first property's label begins the object: no comma.
            std::string label = shown_.back().label.substr(0, shown_.back().label_length);
            if (properties_.empty()) label.erase(0, 1);
            properties_.push_back(shown(c, std::move(label)));
        }
    }
    mark_runs(shown_);
    mark_runs(properties_);
    table_key_.clear();
    if (several_) {
        table_key_ = ",\"table\":";
        table_key_ += json_quoted(path, form_of_path(path));
    }
    switch (format_) {
        case dump_format::text:
            if (!several_) break;
            // Set once a row has been written, so a blank line parts this head from the rows
            // above; clearing it below lets the first row follow the head directly.
            if (separate_) out_.character('\n');
            out_.text("TABLE ");
            out_.text(path);
            out_.character('\n');
            separate_ = false;
            break;
        case dump_format::csv:
            // Ends up as an empty line between the CSV of one table and the header of the next.
            if (wrote_any_) out_.text("\r\n");
            for (size_t i = 0; i < layout_.columns.size(); ++i) {
                if (i > 0) out_.character(',');
                csv_field(out_, table.columns[layout_.columns[i]].column_name, form_);
            }
            out_.text("\r\n");
            break;
        case dump_format::jsonl: break;
        case dump_format::geojson:
            if (!began_document_) out_.text("{\"type\":\"FeatureCollection\",\"features\":[");
            began_document_ = true;
            break;
    }
    wrote_any_ = true;
}

void table_writer::write_row(int64_t n, table_row row) {
    switch (format_) {
        case dump_format::text: write_text_row(n, row); break;
        case dump_format::csv: write_csv_row(row); break;
        case dump_format::jsonl: write_json_row(n, row); break;
        case dump_format::geojson: write_feature(row); break;
    }
}

table_writer::shown_column table_writer::shown(int32_t column, std::string label) const {
    const column_def &def = table_->columns[column];
    const bool csv = format_ == dump_format::csv;
    // Taken before the padding, since this is the length that counts as output.
    const size_t length = label.size();
    if (label.size() < label_room) label.resize(label_room, '\0');
    return {column, csv ? csv_writer(def) : json_writer(def),
            csv ? csv_bounded_writer(def) : json_bounded_writer(def), std::move(label), length};
}

// Works from the back, so that each column learns its run's end from the one after it. With
// bounded, bounded, unbounded the run ends are 2, 2, 0. With 70 bounded columns, column 6 still
// joins (70 - 6 = 64) but column 5 does not, giving the runs 0 to 5 and 6 to 69.
void table_writer::mark_runs(std::vector<shown_column> &columns) {
    size_t end = 0;  // of the run the column after this one is in
    for (size_t i = columns.size(); i-- > 0;) {
        shown_column &shown = columns[i];
        // A label longer than label_room would not fit the space write_values reserves per column,
        // so it keeps its column out of a run even when the value is bounded.
        if (shown.bounded == nullptr || shown.label_length > label_room) {
            shown.run_end = 0;
            continue;
        }
        const bool joins =
            i + 1 < columns.size() && columns[i + 1].run_end != 0 && end - i <= most_in_run;
        shown.run_end = end = joins ? end : i + 1;
    }
}

void table_writer::put_label(const shown_column &shown) {
    if (shown.label_length > label_room) {
        out_.text(std::string_view(shown.label.data(), shown.label_length));
        return;
    }
    // Copies the zeros too, but commits only the label's own length.
    std::memcpy(out_.reserve(label_room), shown.label.data(), label_room);
    out_.commit(shown.label_length);
}

// What the row formats write before and after a row's values, known when
// compiled, so that their copies are stores.
struct csv_row_ends {
    static constexpr std::string_view before = "";
    static constexpr std::string_view after = "\r\n";
};
struct json_row_ends {
    static constexpr std::string_view before = "";
    static constexpr std::string_view after = "}\n";
};
struct feature_ends {
    static constexpr std::string_view before = ",\"properties\":{";
    static constexpr std::string_view after = "}}";
};

template <typename Ends>
void table_writer::write_values(const std::vector<shown_column> &columns, table_row row,
                                bool labelled) {
    constexpr std::string_view before = Ends::before;
    constexpr std::string_view after = Ends::after;
    // before and after go with the first and the last reservation.
    constexpr size_t ends_room = 32;
    // Without a run at the front there is no reservation to carry the opening text. A row with no
    // columns still gets both ends, so a feature without properties has an empty object.
    if (columns.empty() || columns.front().run_end == 0) out_.text(before);
    for (size_t i = 0; i < columns.size();) {
        const shown_column &first = columns[i];
        // A column outside a run may write any length, so its writer goes to the output directly,
        // with nothing reserved around it.
        if (first.run_end == 0) {
            if (labelled)
                put_label(first);
            else if (i > 0)
                out_.character(',');
            first.writer(out_, table_->columns[first.column], row[first.column], form_);
            ++i;
            continue;
        }
        // Enough for every column of the run at its longest: three columns take 3 * (label_room +
        // bounded_room) + 32 bytes. The comma of a CSV row fits in the unused label room.
        char *at = out_.reserve((first.run_end - i) * (label_room + bounded_room) + ends_room);
        if (i == 0) at = numbers::put_text(at, before);
        for (; i < first.run_end; ++i) {
            const shown_column &shown = columns[i];
            if (labelled) {
                // A fixed-size copy that advances only by the real length; the value then
                // overwrites the padding.
                std::memcpy(at, shown.label.data(), label_room);
                at += shown.label_length;
            } else if (i > 0) {
                *at++ = ',';
            }
            at = shown.bounded(at, row[shown.column]);
        }
        if (i == columns.size()) at = numbers::put_text(at, after);
        out_.commit_to(at);
    }
    if (columns.empty() || columns.back().run_end == 0) out_.text(after);
}

void table_writer::write_text_row(int64_t n, table_row row) {
    // Puts a blank line between rows, but none before the first row under a table head or at the
    // start of the output.
    if (separate_) out_.character('\n');
    out_.text("ROW ");
    out_.number(int32_t(n), "\n");
    for (const shown_column &shown : shown_) {
        put_label(shown);
        write_text_value(out_, table_->columns[shown.column], row[shown.column], form_);
        out_.character('\n');
    }
    separate_ = true;
}

void table_writer::write_csv_row(table_row row) { write_values<csv_row_ends>(shown_, row, false); }

void table_writer::write_json_row(int64_t n, table_row row) {
    out_.text("{\"row\":");
    out_.commit_to(numbers::put_integer(out_.reserve(numbers::number_room), int32_t(n)));
    // Empty unless the run has several tables. Each label in shown_ brings its own leading comma,
    // so the values follow on from either.
    out_.text(table_key_);
    write_values<json_row_ends>(shown_, row, true);
}

void table_writer::write_feature(table_row row) {
    // ',\n{"type":"Feature","id":-2147483646,"geometry":' and the eight
    // bytes an integer may overrun.
    constexpr size_t head_room = 72;
    char *at = out_.reserve(head_room);
    *at = ',';
    // The comma is stored in any case; for the first feature the text starts on top of it and
    // overwrites it. The flag is not reset by begin_table, so the features of a later table are
    // still separated from those before.
    at = numbers::put_text(at + (first_feature_ ? 0 : 1), "\n{\"type\":\"Feature\"");
    first_feature_ = false;
    // Without data, or with the null value, the feature has no "id" member at all.
    if (layout_.id >= 0 && row[layout_.id].data != nullptr) {
        const std::optional<int32_t> id =
            feature_id(table_->columns[layout_.id].type_code, row[layout_.id].data);
        if (id) at = numbers::put_integer(numbers::put_text(at, ",\"id\":"), *id);
    }
    // The head must be committed before the geometry, which is written through out_ itself.
    out_.commit_to(numbers::put_text(at, ",\"geometry\":"));
    write_geojson_geometry(out_, table_->columns[layout_.geometry].type_code,
                           row[layout_.geometry]);
    write_values<feature_ends>(properties_, row, true);
}

void table_writer::finish() {
    // Writes nothing when no GeoJSON table was begun. With no features the brackets close on the
    // same line: "features":[]}.
    if (began_document_) out_.text(first_feature_ ? "]}\n" : "\n]}\n");
}

}  // namespace dump
