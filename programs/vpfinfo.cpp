// vpfinfo: what a VPF database holds - its libraries with their extents
// and tiles, their coverages with their topology levels, and each
// coverage's feature classes - as a tree for people or as JSON.
//
//     vpfinfo [--json] [--vdt] [-o FILE] PATH ...
#include <strings.h>

#include <cmath>
#include <string>
#include <string_view>

#include "dump/arguments.h"
#include "dump/output_file.h"
#include "dump/output_sink.h"
#include "dump/text_encoding.h"
#include "dump/tool_program.h"
#include "numbers/numbers.h"
#include "vpfdb.h"

namespace {

// Opens the given paths one after another and writes what each handle holds, either as nested JSON
// or as indented lines, to a single output. The two writers walk the same hierarchy, from database
// through library and coverage to feature class, and share the lookup of coded values and the rule
// for showing numbers. A path that fails to open is reported and passed over, while damage found
// in an opened one is reported after its description. The worst outcome of all the steps becomes
// the exit status.
constexpr const char *usage =
    "usage: vpfinfo [--json] [--vdt] [-o FILE] PATH ...\n"
    "Describes a VPF database, library or coverage directory: the database's name,\n"
    "each library with its extent and tiles, each coverage with its level, and each\n"
    "feature class with its type, feature count, feature table and primitives.\n"
    "  --json    the same as one JSON object (an array of them for several paths)\n"
    "  --vdt     the decoded values of each coded attribute\n"
    "  -o FILE   write to FILE instead of standard output\n"
    "Exit status: 0 complete, 1 a path not opened or the output not written,\n"
    "2 damage in the database, or a usage error.\n";

// The long names are the keys that main passes to has() and value(), so a name changed here must
// change there too. The last field marks the option that takes a value.
constexpr dump::option_spec specs[] = {
    {"json", '\0', false}, {"vdt", '\0', false}, {"output", 'o', true}};

// main fills this by position, json first and then values (from --vdt). Both are bools, so
// swapping the fields would still compile and would exchange the two options.
struct settings {
    bool json = false, values = false;
};

// A number as stored: a float widened to a double is shown as the float.
void number(dump::output &out, double value) {
    char *at = out.reserve(numbers::number_room);
    // Narrowing and widening again tells whether the value began as a float. The float 0.1 arrives
    // as 0.10000000149011612, survives the round trip and prints as 0.1; the double 0.1 does not
    // survive it and is printed as a double.
    const float narrow = float(value);
    out.commit_to(double(narrow) == value ? numbers::put_shortest<numbers::style::json>(at, narrow)
                                          : numbers::put_shortest<numbers::style::json>(at, value));
}

// A null pointer becomes JSON null, while an empty text stays a string, so a reader can tell
// absent from empty.
void text_or_null(dump::output &out, const char *text) {
    if (text == nullptr)
        out.text("null");
    else
        dump::json_string(out, text);
}

// The corners come out as one array in the order xmin, ymin, xmax, ymax, or as null when the
// extent is not known; the box is not read in that case.
void extent_json(dump::output &out, int known, const vpfdb_extent &box) {
    if (!known) return out.text("null");
    const double values[] = {box.xmin, box.ymin, box.xmax, box.ymax};
    for (int i = 0; i < 4; ++i) {
        out.text(i == 0 ? "[" : ",");
        number(out, values[i]);
    }
    out.character(']');
}

// An unknown letter gives nullptr, not a text: text_or_null makes it null in the JSON and shown
// makes it \"-\" in the tree.
const char *type_name(char type) {
    switch (type) {
        case 'P': return "point";
        case 'L': return "line";
        case 'A': return "area";
        case 'T': return "text";
        case 'C': return "complex";
        default: return nullptr;
    }
}

// The values a coverage's VDTs give one column of a feature table.
template <typename Each>
void each_value(const vpfdb_feature_class &item, const vpfdb_attribute &column, Each each) {
    const vpfdb_coverage &coverage = *item.coverage;
    // The coverage keeps the values of all its tables in one list, so each column scans the whole
    // list. Both names must match, or columns of the same name in two feature tables would share
    // their values.
    for (int32_t v = 0; v < coverage.value_count; ++v) {
        const vpfdb_value &value = coverage.values[v];
        // The value tables name tables and columns in upper case.
        if (item.feature_table != nullptr && strcasecmp(value.table, item.feature_table) == 0 &&
            strcasecmp(value.attribute, column.name) == 0)
            each(value);
    }
}

void value_json(dump::output &out, const vpfdb_value &value) {
    out.text("{\"value\":");
    // The table's kind decides which member holds the value: 'I' gives a bare JSON number,
    // anything else a string.
    if (value.vdt == 'I')
        out.number(value.int_value, "");
    else
        dump::json_string(out, value.text_value);
    out.text(",\"description\":");
    text_or_null(out, value.description);
    out.character('}');
}

void class_json(dump::output &out, const vpfdb_feature_class &item, const settings &wanted) {
    out.text("{\"name\":");
    dump::json_string(out, item.name);
    out.text(",\"type\":");
    text_or_null(out, type_name(item.type));
    out.text(",\"description\":");
    text_or_null(out, item.description);
    out.text(",\"feature_table\":");
    text_or_null(out, item.feature_table);
    out.text(",\"primitive_tables\":[");
    for (int32_t p = 0; p < item.primitive_table_count; ++p) {
        if (p > 0) out.character(',');
        dump::json_string(out, item.primitive_tables[p]);
    }
    out.text("],\"join_table\":");
    text_or_null(out, item.join_table);
    out.text(",\"features\":");
    // A negative count stands for unknown and becomes null; 0 is a real count and is written as
    // such.
    item.feature_count < 0 ? out.text("null") : out.number(item.feature_count, "");
    out.text(",\"attributes\":[");
    for (int32_t a = 0; a < item.attribute_count; ++a) {
        const vpfdb_attribute &column = item.attributes[a];
        out.text(a > 0 ? ",{\"name\":" : "{\"name\":");
        dump::json_string(out, column.name);
        out.text(",\"type\":");
        // The type is a single character with no terminator after it, so the view is given its
        // length of one.
        dump::json_string(out, std::string_view(&column.type, 1));
        out.text(",\"value_table\":");
        text_or_null(out, column.value_table);
        // Without --vdt the key is left out altogether; with it, a column that has no coded values
        // gets an empty array.
        if (wanted.values) {
            out.text(",\"values\":[");
            // The callback is given no index, so this flag, kept across its calls, decides where a
            // comma is due.
            bool first = true;
            each_value(item, column, [&](const vpfdb_value &value) {
                if (!first) out.character(',');
                first = false;
                value_json(out, value);
            });
            out.character(']');
        }
        out.character('}');
    }
    out.text("]}");
}

void library_json(dump::output &out, const vpfdb_library &library, const settings &wanted) {
    out.text("\n{\"name\":");
    text_or_null(out, library.name);
    out.text(",\"description\":");
    text_or_null(out, library.description);
    out.text(",\"extent\":");
    extent_json(out, library.has_extent, library.extent);
    out.text(",\"coordinate_system\":");
    text_or_null(out, library.coordinate_system);
    out.text(",\"tiles\":[");
    for (int32_t t = 0; t < library.tile_count; ++t) {
        const vpfdb_tile &tile = library.tiles[t];
        out.text(t > 0 ? ",{\"id\":" : "{\"id\":");
        // The second argument is written straight after the digits: tile 7 gives 7,\"name\": in
        // one call.
        out.number(tile.id, ",\"name\":");
        dump::json_string(out, tile.name);
        out.text(",\"extent\":");
        extent_json(out, tile.has_extent, tile.extent);
        out.character('}');
    }
    out.text("],\"coverages\":[");
    for (int32_t c = 0; c < library.coverage_count; ++c) {
        const vpfdb_coverage &coverage = *vpfdb_coverage_at(&library, c);
        out.text(c > 0 ? ",\n {\"name\":" : "\n {\"name\":");
        dump::json_string(out, coverage.name);
        out.text(",\"description\":");
        text_or_null(out, coverage.description);
        out.text(",\"level\":");
        // As with feature counts, a negative level means unknown and becomes null, while level 0
        // is kept.
        coverage.level < 0 ? out.text("null") : out.number(coverage.level, "");
        out.text(coverage.tiled ? ",\"tiled\":true,\"feature_classes\":["
                                : ",\"tiled\":false,\"feature_classes\":[");
        for (int32_t k = 0; k < coverage.class_count; ++k) {
            out.text(k > 0 ? ",\n  " : "\n  ");
            class_json(out, coverage.classes[k], wanted);
        }
        out.text("]}");
    }
    out.text("]}");
}

// Ends without a line break, because main alone knows whether a comma, a closing bracket or the
// end of the output follows.
void database_json(dump::output &out, const vpfdb *db, const settings &wanted) {
    out.text("{\"database\":{\"name\":");
    text_or_null(out, vpfdb_name(db));
    out.text(",\"description\":");
    text_or_null(out, vpfdb_description(db));
    out.text(",\"vpf_version\":");
    text_or_null(out, vpfdb_vpf_version(db));
    out.text(",\"path\":");
    // Unlike the names and descriptions, the path is written in the form that form_of_path works
    // out from the path itself.
    dump::json_string(out, vpfdb_path(db), dump::form_of_path(vpfdb_path(db)));
    out.text("},\"libraries\":[");
    for (int32_t l = 0; l < vpfdb_library_count(db); ++l) {
        if (l > 0) out.character(',');
        library_json(out, *vpfdb_library_at(db, l), wanted);
    }
    out.text("]}");
}

// The tree for people: one line an item, indented by its level.
void line(dump::output &out, int depth, const std::string &text) {
    // Two spaces a level: depth 3 starts six spaces in.
    out.text(std::string(size_t(depth) * 2, ' '));
    // Callers join the stored texts as they are; the conversion to UTF-8 happens here, once, for
    // the whole line.
    out.text(dump::utf8_text(text));
    out.character('\n');
}

// A std::string must not be built from a null pointer, so absent texts pass through here before
// they are joined to others. An empty text stays empty.
std::string shown(const char *text) { return text != nullptr ? text : "-"; }

std::string extent_text(int known, const vpfdb_extent &box) {
    if (!known) return "extent -";
    std::string text = "extent";
    for (const double value : {box.xmin, box.ymin, box.xmax, box.ymax}) {
        char digits[numbers::number_room + 8];
        // The same round trip as in number(), so that the tree and the JSON show the same digits
        // for an extent.
        const float narrow = float(value);
        text += ' ';
        text.append(digits, double(narrow) == value
                                ? numbers::put_shortest<numbers::style::plain>(digits, narrow)
                                : numbers::put_shortest<numbers::style::plain>(digits, value));
    }
    return text;
}

// A text in double quotes.
std::string quoted(const char *text) {
    // The parentheses matter: with braces, the 1 would be taken as a character of its own and the
    // string would start with two characters.
    std::string q(1, '"');
    q += text;
    q += '"';
    return q;
}

// Writes two lines for a class, then with --vdt one line for each coded value of its columns.
// Columns without coded values leave no line.
void class_text(dump::output &out, const vpfdb_feature_class &item, const settings &wanted) {
    std::string primitives;
    for (int32_t p = 0; p < item.primitive_table_count; ++p) {
        if (p > 0) primitives += ',';
        primitives += item.primitive_tables[p];
    }
    // A class with one feature reads like \"class roadl: line, 1 feature, Roads\"; an unknown
    // count gives \"- features\".
    line(out, 2,
         "class " + std::string(item.name) + ": " + shown(type_name(item.type)) + ", " +
             (item.feature_count < 0 ? "-" : std::to_string(item.feature_count)) +
             (item.feature_count == 1 ? " feature, " : " features, ") + shown(item.description));
    // The join table is named only when there is one, whereas a missing feature table or an empty
    // primitive list still shows as \"-\".
    line(out, 3,
         "feature table " + shown(item.feature_table) +
             (item.join_table != nullptr ? ", join table " + std::string(item.join_table) : "") +
             ", primitives " + (primitives.empty() ? "-" : primitives));
    if (!wanted.values) return;
    for (int32_t a = 0; a < item.attribute_count; ++a)
        each_value(item, item.attributes[a], [&](const vpfdb_value &value) {
            // Numbers stand bare and texts in quotes, so the number 5 and the text \"5\" can be
            // told apart.
            line(out, 3,
                 std::string(item.attributes[a].name) + " " +
                     (value.vdt == 'I' ? std::to_string(value.int_value)
                                       : quoted(value.text_value)) +
                     ": " + shown(value.description));
        });
}

// Libraries stand at the same depth as the database line; tiles and coverages are one level in,
// classes two and their details three.
void database_text(dump::output &out, const vpfdb *db, const settings &wanted) {
    line(out, 0,
         "database " + shown(vpfdb_name(db)) + ": " + shown(vpfdb_description(db)) + " (VPF " +
             shown(vpfdb_vpf_version(db)) + ")");
    for (int32_t l = 0; l < vpfdb_library_count(db); ++l) {
        const vpfdb_library &library = *vpfdb_library_at(db, l);
        line(out, 0,
             "library " + shown(library.name) + ": " + shown(library.description) + ", " +
                 extent_text(library.has_extent, library.extent) + ", " +
                 shown(library.coordinate_system));
        for (int32_t t = 0; t < library.tile_count; ++t)
            line(out, 1,
                 "tile " + std::to_string(library.tiles[t].id) + " " + library.tiles[t].name +
                     ": " + extent_text(library.tiles[t].has_extent, library.tiles[t].extent));
        for (int32_t c = 0; c < library.coverage_count; ++c) {
            const vpfdb_coverage &coverage = *vpfdb_coverage_at(&library, c);
            line(out, 1,
                 "coverage " + std::string(coverage.name) + ": " + shown(coverage.description) +
                     ", level " + (coverage.level < 0 ? "-" : std::to_string(coverage.level)) +
                     (coverage.tiled ? ", tiled" : ", untiled"));
            for (int32_t k = 0; k < coverage.class_count; ++k)
                class_text(out, coverage.classes[k], wanted);
        }
    }
}

// The first ten faults by name, then their number.
dump::status report_damage(const dump::program &tool, const vpfdb *db) {
    const int32_t count = vpfdb_damage_count(db);
    // Only the printing stops at ten; the status below rests on the full count.
    for (int32_t i = 0; i < count && i < 10; ++i) {
        const vpfdb_damage &damage = *vpfdb_damage_at(db, i);
        tool.report(
            damage.path,
            (damage.row > 0 ? "row " + std::to_string(damage.row) + ": " : "") + damage.reason);
    }
    // Twelve faults give ten lines and then \"12 faults in all\"; with exactly ten the list is
    // complete and no total follows.
    if (count > 10) tool.report(vpfdb_path(db), std::to_string(count) + " faults in all");
    return count > 0 ? dump::status::damaged : dump::status::complete;
}

}  // namespace

int main(int argc, char **argv) {
    const dump::program tool("vpfinfo", usage);
    const dump::arguments args = dump::parse_arguments(argc, argv, specs);
    // This comes before the check for paths, so a request the program object answers itself needs
    // no path.
    if (const int answered = tool.answer(args); answered >= 0) return answered;
    if (args.paths.empty()) return tool.usage_error("no database, library or coverage given");
    const settings wanted{args.has("json"), args.has("vdt")};

    // The output is opened before any database, so a file that cannot be written ends the run
    // before anything is read.
    dump::output_file file(tool, args.value("output"));
    if (!file.is_open()) return int(dump::status::failed);
    dump::status outcome = dump::status::complete;
    dump::output out(file.stream());
    // Decided by the paths given, not by those that open: two paths of which one fails still give
    // an array, with one element.
    const bool several = wanted.json && args.paths.size() > 1;
    if (several) out.character('[');
    // Set once a path has been described, so a failed first path leaves no separator in front of
    // the next description.
    bool described = false;
    for (const std::string &path : args.paths) {
        vpfdb *db = nullptr;
        if (vpfdb_open(path.c_str(), &db) != VPFDB_OK) {
            // A failed open can still hand back a handle that carries the message, so the message
            // is read before the handle is closed. No handle at all is reported as lack of memory.
            tool.report(db != nullptr ? vpfdb_error_message(db) : "out of memory");
            outcome = dump::worse(outcome, dump::status::failed);
            vpfdb_close(db);
            continue;
        }
        if (described) out.text(wanted.json ? ",\n" : "\n");
        described = true;
        wanted.json ? database_json(out, db, wanted) : database_text(out, db, wanted);
        // The faults are asked of the handle, so this has to come before vpfdb_close.
        outcome = dump::worse(outcome, report_damage(tool, db));
        vpfdb_close(db);
    }
    if (wanted.json) out.text(several ? "]\n" : "\n");
    // Finishing the file can fail as well, so its status is weighed against the outcome so far
    // before the exit status is settled.
    return int(dump::worse(outcome, file.finish(out)));
}
