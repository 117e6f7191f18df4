// What tabinfo says of a table - its header, its row layout and the
// extent of each coordinate column - and of a directory: the tables
// beneath it, found by their content.  Written as text for people or as
// JSON.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dump/coordinates.h"
#include "dump/output_sink.h"
#include "dump/table_access.h"
#include "dump/tool_program.h"
#include "vpftable.h"

namespace dump {

// What a type letter stands for: "32-bit integer" for 'I'.
const char *type_meaning(char type_code);

struct column_extent {
    int32_t column;
    extent box;
};

struct table_facts {
    std::string path;
    std::optional<std::string> index_file;  // variable-length rows only
    bool scanned = false;                   // whether extents were taken
    std::vector<column_extent> extents;     // one per coordinate column
};

// The index file a table with variable-length rows was opened with: its
// path with the last character replaced by 'x', or 'X' after an upper-case
// letter, or by the other case when only that file is there.
std::string index_file_of(const std::string &path);

// Every row read once for the extent of each coordinate column; a row that
// cannot be read is reported and left out (status damaged).
status scan_extents(const program &tool, const open_table &source,
                    std::vector<column_extent> &extents);

void write_table_text(output &out, const table_desc &table, const table_facts &facts);
void write_table_json(output &out, const table_desc &table, const table_facts &facts);

// One table of a directory listing.
struct listed_table {
    std::string path;
    int32_t row_count = 0;
    int32_t column_count = 0;
    std::string description;
};

// The files beneath directory whose content is a table's in either byte
// order (is_table_file), sorted by path, each with whether it may be the
// index file of another of them (same path but for a last 'x' or 'X').
struct found_file {
    std::string path;
    std::optional<std::string> owner;  // the table it may be the index of
};
std::vector<found_file> find_table_files(const std::string &directory);

void write_listing_text(output &out, const std::vector<listed_table> &tables);
void write_listing_json(output &out, const std::vector<listed_table> &tables);

}  // namespace dump
