/*
 * Answers help and version requests on standard output, and finds the table path in argv or on
 * standard input. A -1 from answer_option means that nothing was written and the arguments are
 * still to be used.
 */
#include "dump/command_line.h"

#include <unistd.h>

#include <cstdio>
#include <optional>
#include <string_view>

#include "dump/output_file.h"
#include "dump/output_sink.h"
#include "vpftable.h"

namespace dump {

std::string table_path(int argc, char **argv) {
    if (argc > 1) return argv[1];
    if (isatty(STDIN_FILENO) != 0) std::fputs("table path: ", stderr);
    std::string path;
    // c is an int so that EOF stays distinct from every byte; end of input also ends the path.
    for (int c = std::getchar(); c != EOF && c != '\n'; c = std::getchar()) path.push_back(char(c));
    // Drops the carriage return of a CRLF line end.
    if (!path.empty() && path.back() == '\r') path.pop_back();
    return path;
}

int answer_option(int argc, char **argv, const program &tool) {
    if (argc != 2) return -1;
    const std::string_view option = argv[1];
    const bool help = option == "--help" || option == "-h";
    if (!help && option != "--version") return -1;
    output_file standard_output(tool, std::nullopt);
    output out(standard_output.stream());
    if (help) {
        out.text(tool.usage());
    } else {
        out.text(tool.name());
        out.text(" (vpftable) ");
        out.text(vpftable_version());
        out.character('\n');
    }
    return int(standard_output.finish(out));
}

}  // namespace dump
