// vpfexport: the features of a VPF database, library or coverage - their
// geometry assembled from the primitives, their attributes readable - as
// GeoJSON, GeoJSON Lines or a GeoPackage.
//
//     vpfexport [OPTIONS] PATH
#include <unistd.h>

#include <thread>

#include "dump/arguments.h"
#include "dump/tool_program.h"
#include "export/exporter.h"
#include "export/settings.h"

namespace {

// Turns the command line into settings and hands them to run_export, whose return value becomes
// the exit status. The run can end before that in two places: when the shared program object
// answers the arguments by itself, and when the settings carry an error.
constexpr const char *usage =
    "usage: vpfexport [--format geojson|geojsonseq|gpkg] [-o DIR|FILE] [OPTIONS] PATH\n"
    "Writes the features of a VPF database, library or coverage directory, with their\n"
    "geometry and their attributes.\n"
    "  --format geojson     one FeatureCollection per class (the default): -o DIR writes\n"
    "                       DIR/LIBRARY/COVERAGE/CLASS.geojson; standard output takes one class\n"
    "  --format geojsonseq  one Feature a line, with its \"class\"; standard output or -o FILE\n"
    "  --format gpkg        one GeoPackage, -o FILE.gpkg, a table per class\n"
    "  --library NAME[,NAME...]  --coverage NAME[,...]  --class NAME[,...]\n"
    "                       only these (without regard to case)\n"
    "  --bbox XMIN,YMIN,XMAX,YMAX  the features whose box meets this one\n"
    "  --where NAME=VALUE   the features whose attribute NAME is VALUE (repeatable: all hold)\n"
    "  --decode             NAME_DESCRIPTION beside each coded attribute, from its VDT\n"
    "  --merge-tiles        an area cut at tile lines as one feature (merged_ids: the others)\n"
    "  -j, --jobs N         classes exported on N threads (default: the processors)\n"
    "  --progress           the progress line on standard error even off a terminal\n"
    "  -q, --quiet          nothing on standard error but errors\n"
    "Exit status: 0 complete, 1 nothing could be opened or written,\n"
    "2 damaged features or tables, or a usage error.\n";

}  // namespace

int main(int argc, char **argv) {
    const dump::program tool("vpfexport", usage);
    const std::vector<dump::option_spec> specs = vpfexport::option_specs();
    const dump::arguments args = dump::parse_arguments(argc, argv, specs);
    // A negative answer means the arguments asked for nothing that the program object settles
    // itself; zero or more is already the exit status.
    if (const int answered = tool.answer(args); answered >= 0) return answered;
    // The standard lets hardware_concurrency() return 0 when the number cannot be told, so
    // read_settings has to cope with 0 here.
    const int processors = int(std::thread::hardware_concurrency());
    const vpfexport::settings wanted = vpfexport::read_settings(args, processors);
    // Settings report a bad option as text in error; an empty text is what lets the export start.
    if (!wanted.error.empty()) return tool.usage_error(wanted.error);
    // Standard error is tested, not standard output, because the progress line goes there:
    // features piped to another program still leave it on the terminal.
    return vpfexport::run_export(tool, wanted, isatty(STDERR_FILENO) != 0);
}
