/*
 * Turns parsed command-line arguments into one settings value. read_settings calls a small reader
 * for each group of options; the readers write into the shared settings and, where a text is bad,
 * put a message into error. The rules between options and the number of paths are checked only
 * while error is empty, and path is set last, so a caller has to look at error before using the
 * rest.
 */
#include "export/settings.h"

#include <charconv>
#include <cmath>

namespace vpfexport {

namespace {

// "A,B,C" as its non-empty parts.
std::vector<std::string> split_list(const std::string &text) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= text.size()) {
        // The min turns npos into the end of the text, so the last part needs no comma. For "A,,B"
        // start goes 0, 2, 3, 5: "A" is taken, the empty part at 2 is skipped, "B" runs to the
        // end, and 5 is past the size of 4.
        const size_t comma = std::min(text.find(',', start), text.size());
        if (comma > start) parts.push_back(text.substr(start, comma - start));
        start = comma + 1;
    }
    return parts;
}

std::optional<double> number_of(const std::string &text) {
    double value = 0;
    const char *end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, value);
    // from_chars is content with a valid beginning, such as the 12 of "12x", and takes the words
    // inf and nan, so the end and the finiteness are tested as well.
    if (error != std::errc() || at != end || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::optional<vpfdb_extent> bbox_of(const std::string &text) {
    const std::vector<std::string> parts = split_list(text);
    if (parts.size() != 4) return std::nullopt;
    double values[4];
    for (size_t i = 0; i < 4; ++i) {
        const std::optional<double> value = number_of(parts[i]);
        if (!value) return std::nullopt;
        values[i] = *value;
    }
    // Equal limits pass, so a box may be a line or a point. NaN, which would slip through these
    // comparisons, was refused by number_of.
    if (values[0] > values[2] || values[1] > values[3]) return std::nullopt;
    return vpfdb_extent{values[0], values[1], values[2], values[3]};
}

std::optional<format> format_of(const std::string &name) {
    if (name == "geojson") return format::geojson;
    if (name == "geojsonseq") return format::geojsonseq;
    if (name == "gpkg") return format::gpkg;
    return std::nullopt;
}

// Each option's value, in the order given, for the repeatable ones.
template <typename Each>
void each_value(const dump::arguments &args, std::string_view name, Each each) {
    for (const auto &[option, value] : args.options)
        if (option == name) each(value);
}

void read_lists(const dump::arguments &args, settings &s) {
    const auto add = [&](std::string_view name, std::vector<std::string> &to) {
        each_value(args, name, [&](const std::string &value) {
            for (std::string &part : split_list(value)) to.push_back(std::move(part));
        });
    };
    add("library", s.libraries);
    add("coverage", s.coverages);
    add("class", s.classes);
}

void read_conditions(const dump::arguments &args, settings &s) {
    each_value(args, "where", [&](const std::string &value) {
        // The first = divides, so "A=B=C" is the name "A" with the value "B=C", and "A=" has an
        // empty value.
        const size_t equals = value.find('=');
        if (equals == std::string::npos || equals == 0) {
            s.error = "--where " + value + ": not NAME=VALUE";
            return;
        }
        s.conditions.push_back({value.substr(0, equals), value.substr(equals + 1)});
    });
}

void read_jobs(const dump::arguments &args, settings &s) {
    const std::optional<std::string> jobs = args.value("jobs");
    if (!jobs) return;
    int value = 0;
    const char *end = jobs->data() + jobs->size();
    const auto [at, error] = std::from_chars(jobs->data(), end, value);
    // A number too large for int comes back from from_chars as an error code, not as a wrapped
    // value.
    if (error != std::errc() || at != end || value < 1 || value > 1024)
        s.error = "--jobs " + *jobs + ": not a number from 1 to 1024";
    else
        s.jobs = value;
}

// The rules that tie the options together.
std::string conflict_of(const settings &s) {
    if (s.output_format == format::gpkg && !s.output) return "--format gpkg needs -o FILE.gpkg";
    if (s.quiet && s.progress) return "--quiet and --progress together";
    return {};
}

}  // namespace

std::vector<dump::option_spec> option_specs() {
    // true marks the options whose value is read below; the others are only tested with has.
    return {{"format", 'f', true},     {"output", 'o', true},   {"library", '\0', true},
            {"coverage", '\0', true},  {"class", '\0', true},   {"bbox", '\0', true},
            {"where", '\0', true},     {"decode", '\0', false}, {"jobs", 'j', true},
            {"progress", '\0', false}, {"quiet", 'q', false},   {"merge-tiles", '\0', false}};
}

settings read_settings(const dump::arguments &args, int default_jobs) {
    settings s;
    // A default of 0 or less becomes 1, so there is at least one job without --jobs too.
    s.jobs = default_jobs < 1 ? 1 : default_jobs;
    if (const std::optional<std::string> name = args.value("format")) {
        const std::optional<format> chosen = format_of(*name);
        if (!chosen) {
            s.error = "--format " + *name + ": not geojson, geojsonseq or gpkg";
            return s;
        }
        s.output_format = *chosen;
    }
    s.output = args.value("output");
    read_lists(args, s);
    if (const std::optional<std::string> box = args.value("bbox")) {
        s.bbox = bbox_of(*box);
        if (!s.bbox) s.error = "--bbox " + *box + ": not XMIN,YMIN,XMAX,YMAX";
    }
    read_conditions(args, s);
    read_jobs(args, s);
    s.decode = args.has("decode");
    s.merge_tiles = args.has("merge-tiles");
    s.progress = args.has("progress");
    s.quiet = args.has("quiet");
    if (s.error.empty()) s.error = conflict_of(s);
    if (s.error.empty() && args.paths.size() != 1)
        s.error = args.paths.empty() ? "no database, library or coverage given"
                                     : "one database, library or coverage at a time";
    if (s.error.empty()) s.path = args.paths.front();
    return s;
}

}  // namespace vpfexport
