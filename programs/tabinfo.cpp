// tabinfo: the schema of VPF tables - header, row layout, columns and the
// extent of each coordinate column - or, for a directory, one line for
// every table beneath it.
//
//     tabinfo [--json] [--no-extent] [-o FILE] TABLE|DIRECTORY ...
#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "dump/arguments.h"
#include "dump/output_file.h"
#include "dump/output_sink.h"
#include "dump/table_access.h"
#include "dump/table_info.h"
#include "dump/table_input.h"
#include "dump/tool_program.h"

namespace {

// Describes tables one by one, or lists the tables beneath a directory, in text or JSON. main()
// decides for each path which of the two applies and hands both the same output and a separator,
// which they write only once they have something to show. That keeps separators strictly between
// descriptions even when some paths fail. Statuses are merged with dump::worse(), so a bad path
// does not stop the later ones.
constexpr const char *usage =
    "usage: tabinfo [--json] [--no-extent] [-o FILE] TABLE|DIRECTORY ...\n"
    "Describes each VPF table: its header, row layout, row count and columns, and\n"
    "the extent of every coordinate column; for a directory, one line for every\n"
    "table beneath it (path, row count, column count, description).\n"
    "  --json       the same as JSON: an object for a table, an array for a directory,\n"
    "               an array of those for several paths\n"
    "  --no-extent  do not read the rows for the extents\n"
    "  -o FILE      write to FILE instead of standard output\n"
    "Exit status: 0 complete, 1 a table not opened or the output not written,\n"
    "2 rows that could not be read, or a usage error.\n";

constexpr dump::option_spec specs[] = {
    {"json", '\0', false},
    {"no-extent", '\0', false},
    {"output", 'o', true},
};

// main() fills this by position, json first and extents second, so swapping the two fields would
// silently swap the options.
struct settings {
    bool json = false;
    bool extents = true;
};

// Writes nothing, not even the separator, until the table is open. A failed status from the early
// returns therefore tells main() that no description was made.
dump::status describe_table(const dump::program &tool, const std::string &path,
                            const settings &wanted, dump::library_messages &messages,
                            dump::output &out, std::string_view separator) {
    dump::table_input input(tool, path);
    if (!input.ready()) return dump::status::failed;
    const dump::open_table source(tool, input, messages);
    // The copy of a piped table is no longer needed by name once the source is open; the rows are
    // still read through source below.
    input.discard();
    if (!source.is_open()) return dump::status::failed;
    out.text(separator);
    const table_desc &table = source.table();
    dump::table_facts facts;
    facts.path = path;
    // A record length of zero or less marks variable-length rows, and only such a table has an
    // index file to name.
    if (table.record_length <= 0) facts.index_file = dump::index_file_of(path);
    dump::status outcome = source.index_damage();
    if (wanted.extents) {
        outcome = dump::worse(outcome, dump::scan_extents(tool, source, facts.extents));
        // Tells the writers that the rows were read, so that a table with no extents found can be
        // told from one scanned under --no-extent, where this stays false.
        facts.scanned = true;
    }
    if (wanted.json)
        dump::write_table_json(out, table, facts);
    else
        dump::write_table_text(out, table, facts);
    return outcome;
}

// Tables first, then the files that may be their index files: those are
// left out when the table they belong to has variable-length rows.  A
// directory where no table opens writes nothing (listed stays false) and
// fails; one without any is said to have none.
dump::status list_directory(const dump::program &tool, const std::string &directory,
                            const settings &wanted, dump::library_messages &messages,
                            dump::output &out, std::string_view separator, bool &listed) {
    dump::status outcome = dump::status::complete;
    const std::vector<dump::found_file> found = dump::find_table_files(directory);
    std::set<std::string> indexed;  // tables with variable-length rows
    std::vector<dump::listed_table> tables;
    // The unowned files must come first: their pass fills indexed, which the second pass consults.
    // In the other order the set would still be empty and index files would be opened and listed
    // as tables.
    for (const bool owned : {false, true}) {
        for (const dump::found_file &file : found) {
            if (file.owner.has_value() != owned) continue;
            // The line above has let only files with an owner through when owned is true, so the
            // owner can be dereferenced. A table with fixed-length rows is not in the set, and its
            // would-be index file is tried as a table in its own right.
            if (owned && indexed.count(*file.owner) != 0) continue;
            const dump::open_table source(tool, file.path, messages);
            if (!source.is_open()) {
                outcome = dump::worse(outcome, dump::status::failed);
                continue;
            }
            outcome = dump::worse(outcome, source.index_damage());
            const table_desc &table = source.table();
            if (table.record_length <= 0) indexed.insert(file.path);
            tables.push_back(
                {file.path, table.row_count, table.column_count, table.table_description});
        }
    }
    if (tables.empty()) {
        if (found.empty()) tool.report(directory, "no VPF tables found");
        return dump::status::failed;
    }
    listed = true;
    // The two passes leave owned files behind all the others, so the list is put back into path
    // order here.
    std::sort(tables.begin(), tables.end(),
              [](const auto &a, const auto &b) { return a.path < b.path; });
    out.text(separator);
    if (wanted.json)
        dump::write_listing_json(out, tables);
    else
        dump::write_listing_text(out, tables);
    return outcome;
}

}  // namespace

int main(int argc, char **argv) {
    const dump::program tool("tabinfo", usage);
    const dump::arguments args = dump::parse_arguments(argc, argv, specs);
    if (const int answered = tool.answer(args); answered >= 0) return answered;
    if (args.paths.empty()) return tool.usage_error("no table or directory given");
    const settings wanted{args.has("json"), !args.has("no-extent")};

    dump::library_messages messages;
    dump::output_file file(tool, args.value("output"), args.paths);
    if (!file.is_open()) return int(file.refusal());
    dump::status outcome = dump::status::complete;
    dump::output out(file.stream());
    const bool several = args.paths.size() > 1;
    // The array brackets depend on the number of paths given, not on how many succeed: several
    // paths that all fail still give a valid empty array.
    if (wanted.json && several) out.character('[');
    bool described = false;
    for (const std::string &path : args.paths) {
        if (out.failed()) break;
        std::error_code ignored;
        // The error_code overload does not throw. A path that is missing or cannot be examined
        // counts as no directory and goes to describe_table(), whose failure to open it sets the
        // status.
        const bool directory = std::filesystem::is_directory(path, ignored);
        // The separator goes before the next description, once one is made.
        const std::string_view separator = !described ? "" : wanted.json ? ",\n" : "\n";
        bool listed = false;
        const dump::status one =
            directory ? list_directory(tool, path, wanted, messages, out, separator, listed)
                      : describe_table(tool, path, wanted, messages, out, separator);
        // A damaged table has still been described, so for a file only failed leaves this unset. A
        // directory reports through listed instead, because its status can be failed although
        // other tables in it were listed.
        described = described || listed || (!directory && one != dump::status::failed);
        outcome = dump::worse(outcome, one);
    }
    // Nothing at all on standard output when the one path gave nothing.
    if (wanted.json && (several || described)) out.text(several ? "]\n" : "\n");
    return int(file.finish(out, outcome));
}
