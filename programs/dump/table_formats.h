// tabdump's four formats, one table after another: which columns a table
// shows, and the writer that turns its rows into the text format, CSV,
// JSON Lines or one GeoJSON FeatureCollection, one row at a time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dump/output_sink.h"
#include "dump/text_encoding.h"
#include "dump/value_format.h"
#include "vpftable.h"

namespace dump {

enum class dump_format { text, csv, jsonl, geojson };

std::optional<dump_format> parse_dump_format(std::string_view name);

// What one table's dump shows.
struct table_layout {
    std::vector<int32_t> columns;  // in the order shown; no 'X' column
    int32_t id = -1;               // GeoJSON: the 'I' or 'S' column 0 of one element
    int32_t geometry = -1;         // GeoJSON: the coordinate column drawn
    std::string error;             // what makes the request a usage error
};

// The columns named (all when none are), in the order named, a name
// matched as find_column says and a column named twice an error;
// for GeoJSON the geometry column (the one named, or the first coordinate
// column) and the id.
table_layout lay_out(const table_desc &table, const std::vector<std::string> &names,
                     const std::optional<std::string> &geometry, dump_format format);

class table_writer {
public:
    // several: more than one table in the run, which the formats mark.
    table_writer(output &out, dump_format format, byte_form form, bool several);

    void begin_table(std::string_view path, const table_desc &table, const table_layout &layout);
    void write_row(int64_t n, table_row row);
    // Closes the GeoJSON document when one was begun.
    void finish();

private:
    void write_text_row(int64_t n, table_row row);
    void write_csv_row(table_row row);
    void write_json_row(int64_t n, table_row row);
    void write_feature(table_row row);

    output &out_;
    dump_format format_;
    byte_form form_;
    bool several_;
    const table_desc *table_ = nullptr;
    table_layout layout_;
    // A shown column: its writers (CSV and JSON; bounded when it has one)
    // and its label, "NAME (T)" or ',"NAME":', kept with zeros after it
    // up to label_room bytes so that a short label is one fixed copy.
    // run_end: where the run of columns with a bounded writer and a short
    // label that this one begins ends, in its list; 0 for a column that
    // is not of such a run.
    struct shown_column {
        int32_t column;
        value_writer writer;
        bounded_writer bounded;
        std::string label;
        size_t label_length;
        size_t run_end = 0;
    };
    static constexpr size_t label_room = 32;
    static constexpr size_t most_in_run = 64;
    shown_column shown(int32_t column, std::string label) const;
    static void mark_runs(std::vector<shown_column> &columns);
    void put_label(const shown_column &shown);
    // The values of a row, each after its label (JSON) or after a comma
    // but the first (CSV), between Ends::before and Ends::after (at most
    // 16 bytes each): a run of bounded ones in one reservation with them.
    template <typename Ends>
    void write_values(const std::vector<shown_column> &columns, table_row row, bool labelled);

    std::vector<shown_column> shown_;       // in the order shown
    std::vector<shown_column> properties_;  // GeoJSON: all but the id and the geometry
    std::string table_key_;                 // ',"table":"PATH"' with several tables
    bool wrote_any_ = false;
    bool separate_ = false;  // text: a blank line before the next head
    bool began_document_ = false;
    bool first_feature_ = true;
};

}  // namespace dump
