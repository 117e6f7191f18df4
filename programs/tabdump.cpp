// tabdump: every column of every type of VPF tables, as text for people,
// CSV, JSON Lines or GeoJSON.
//
//     tabdump [--format text|csv|jsonl|geojson] [--columns A,B,...]
//             [--rows FIRST-LAST] [--geometry NAME] [--raw-text] [-o FILE] TABLE ...
//
// One row is held at a time; the formats and the mapping of each type are
// in the dump library (table_formats.h, value_format.h).
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dump/arguments.h"
#include "dump/output_file.h"
#include "dump/output_sink.h"
#include "dump/table_access.h"
#include "dump/table_formats.h"
#include "dump/table_input.h"
#include "dump/tool_program.h"

namespace {

// Turns the command line into a request, checks it against the tables, and only then opens the
// output and writes rows. read_request() rejects bad option values, plan_tables() opens the inputs
// to settle their column layouts, and main() walks the planned tables' rows into one shared
// writer. The plan's vectors, the inputs and args.paths run in parallel, so one index means the
// same table in all of them. Failures on the way are folded into the exit status with
// dump::worse().
constexpr const char *usage =
    "usage: tabdump [--format text|csv|jsonl|geojson] [--columns A,B,...] [--rows FIRST-LAST]\n"
    "               [--geometry NAME] [--raw-text] [-o FILE] TABLE ...\n"
    "Writes every row of the VPF tables, every column of every type.\n"
    "  --format text     one block per row, NAME (TYPE) = VALUE lines (the default)\n"
    "  --format csv      RFC 4180, a header line of column names, CRLF line ends\n"
    "  --format jsonl    one JSON object per row: \"row\", then the columns by name\n"
    "  --format geojson  one FeatureCollection (one table only)\n"
    "  --columns A,B     only these columns, in this order\n"
    "  --rows FIRST-LAST only these rows, numbered from 1; FIRST- or -LAST leave an end open\n"
    "  --geometry NAME   the coordinate column of the GeoJSON geometry (default: the first)\n"
    "  --raw-text        text bytes as stored in text and CSV, not read as ISO 8859-1\n"
    "  -o FILE           write to FILE instead of standard output\n"
    "Exit status: 0 complete, 1 a table not opened or the output not written,\n"
    "2 rows that could not be read, or a usage error.\n";

// An entry holds the long name, the one-letter form ('\0' for none) and whether a value follows.
// The lookups in read_request() and main() repeat these names as strings, so a name changed here
// must change there too.
constexpr dump::option_spec specs[] = {
    {"format", '\0', true},   {"columns", '\0', true},   {"rows", '\0', true},
    {"geometry", '\0', true}, {"raw-text", '\0', false}, {"output", 'o', true},
};

// Keeps empty pieces, so that read_request() can refuse them. The loop runs while start <= size,
// which gives a trailing comma its empty last name: for "A," the first comma is at 1 and yields
// "A", then start is 2, equal to the size, and yields "". An empty list gives one empty name.
std::vector<std::string> split_names(const std::string &list) {
    std::vector<std::string> names;
    size_t start = 0;
    while (start <= list.size()) {
        const size_t comma = std::min(list.find(',', start), list.size());
        names.push_back(list.substr(start, comma - start));
        start = comma + 1;
    }
    return names;
}

// The defaults are what a command line without options asks for: text form, all rows, and an empty
// column list, which stands for every column.
struct request {
    dump::dump_format format = dump::dump_format::text;
    dump::row_range rows;
    std::vector<std::string> columns;
    std::optional<std::string> geometry;
    dump::byte_form form = dump::byte_form::utf8;
};

// The request the options make, or the usage error they are.
std::optional<request> read_request(const dump::program &tool, const dump::arguments &args,
                                    int &usage_status) {
    request wanted;
    // Reports the reason and stores the exit status for main(), which reads usage_status only when
    // no request comes back. The nullopt converts to the function's own return type, so each check
    // can end with return fail(...).
    const auto fail = [&](const std::string &reason) {
        usage_status = tool.usage_error(reason);
        return std::nullopt;
    };
    if (const auto format = args.value("format")) {
        const auto parsed = dump::parse_dump_format(*format);
        if (!parsed) return fail("unknown format '" + *format + "'");
        wanted.format = *parsed;
    }
    if (const auto rows = args.value("rows")) {
        const auto range = dump::parse_row_range(*rows);
        if (!range) return fail("bad row range '" + *rows + "'");
        wanted.rows = *range;
    }
    if (const auto columns = args.value("columns")) {
        wanted.columns = split_names(*columns);
        for (const std::string &name : wanted.columns)
            if (name.empty()) return fail("empty column name in '" + *columns + "'");
    }
    wanted.geometry = args.value("geometry");
    if (wanted.geometry && wanted.format != dump::dump_format::geojson)
        return fail("option '--geometry' is for --format geojson");
    if (args.has("raw-text")) wanted.form = dump::byte_form::raw;
    if (args.paths.empty()) return fail("no table given");
    if (wanted.format == dump::dump_format::geojson && args.paths.size() > 1)
        return fail("--format geojson takes one table");
    return wanted;
}

// What each table shows, found before anything is written, so that a
// column a later table lacks is a usage error with no output.  A table
// that cannot be opened is reported and shows nothing.  A table copied
// from a pipe is kept open and its copy removed at once.
struct table_plan {
    std::vector<std::optional<dump::table_layout>> layouts;  // one per input
    std::vector<std::unique_ptr<dump::open_table>> kept;     // copies' tables
    dump::status opened = dump::status::complete;            // failed when one was not
    bool usage_error = false;
};

table_plan plan_tables(const dump::program &tool, const request &wanted,
                       std::vector<dump::table_input> &inputs, dump::library_messages &messages) {
    table_plan plan;
    for (dump::table_input &input : inputs) {
        // Both vectors grow before any check, so each continue below leaves an empty slot and the
        // indices stay in step with the inputs.
        plan.layouts.emplace_back();
        plan.kept.emplace_back();
        if (!input.ready()) {
            plan.opened = dump::status::failed;
            continue;
        }
        // The walk's own open reports an index that loses rows, once.
        auto source = std::make_unique<dump::open_table>(tool, input, messages,
                                                         dump::damaged_rows::skip_quietly);
        // Asked before discard(), which gives up the copy. The table is already open by then, and
        // for a copy this open source is the one way left to read the rows.
        const bool copied = input.is_copy();
        input.discard();
        if (!source->is_open()) {
            plan.opened = dump::status::failed;
            continue;
        }
        dump::table_layout layout =
            dump::lay_out(source->table(), wanted.columns, wanted.geometry, wanted.format);
        if (!layout.error.empty()) {
            // The loop goes on after a usage error, so one run names the trouble in every table
            // instead of the first alone.
            tool.usage_error(input.path() + ": " + layout.error);
            plan.usage_error = true;
            continue;
        }
        plan.layouts.back() = std::move(layout);
        // Other sources close at the end of this turn, so a long list of plain files is not held
        // open all at once; main() opens them again when their turn comes.
        if (copied) plan.kept.back() = std::move(source);
    }
    return plan;
}

}  // namespace

int main(int argc, char **argv) {
    const dump::program tool("tabdump", usage);
    const dump::arguments args = dump::parse_arguments(argc, argv, specs);
    if (const int answered = tool.answer(args); answered >= 0) return answered;
    int usage_status = 0;
    const std::optional<request> wanted = read_request(tool, args, usage_status);
    if (!wanted) return usage_status;

    dump::library_messages messages;
    std::vector<dump::table_input> inputs;
    for (const std::string &path : args.paths) inputs.emplace_back(tool, path);
    // Comes before the output file is opened, so a column that some table lacks ends the run with
    // the output untouched.
    table_plan plan = plan_tables(tool, *wanted, inputs, messages);
    if (plan.usage_error) return int(dump::worse(plan.opened, dump::status::damaged));
    dump::status outcome = plan.opened;

    dump::output_file file(tool, args.value("output"), args.paths);
    if (!file.is_open()) return int(file.refusal());
    dump::output out(file.stream());
    dump::table_writer writer(out, wanted->format, wanted->form, args.paths.size() > 1);
    for (size_t i = 0; i < args.paths.size(); ++i) {
        // An empty layout marks a table that plan_tables() could not open; its failure is already
        // in plan.opened, where outcome started.
        if (!plan.layouts[i]) continue;
        const std::string &path = args.paths[i];
        // Taking the pointer out of the plan closes the table at the end of this turn, whether it
        // was kept since planning or is opened on the next line.
        std::unique_ptr<dump::open_table> kept = std::move(plan.kept[i]);
        if (!kept) kept = std::make_unique<dump::open_table>(tool, inputs[i], messages);
        const dump::open_table &source = *kept;
        // A plain file is opened a second time here and may have gone or changed since planning,
        // so success then does not carry over.
        if (!source.is_open()) {
            outcome = dump::worse(outcome, dump::status::failed);
            continue;
        }
        writer.begin_table(path, source.table(), *plan.layouts[i]);
        outcome = dump::worse(
            outcome, dump::walk_rows(tool, source, wanted->rows, [&](int64_t n, table_row row) {
                writer.write_row(n, row);
                out.checkpoint();
                // A failed output ends the walk early, as further rows could not be written; the
                // check after the walk then leaves the remaining tables alone.
                return !out.failed();
            }));
        if (out.failed()) break;
    }
    // Runs after an early break too, and also when no table was written, so that the writer can
    // close what its format opened.
    writer.finish();
    return int(file.finish(out, outcome));
}
