// The dump programs' command line: the table's path, and the options
// answered in place of a dump.
#pragma once

#include <string>

#include "dump/tool_program.h"

namespace dump {

// The table's path: the first argument as it stands, or else one line of
// standard input of any length, without its line end.  At a terminal the
// line is asked for with "table path: " on standard error, so that
// standard output carries the dump alone; off a terminal nothing is asked.
std::string table_path(int argc, char **argv);

// --help or -h, and --version, each only as the sole argument: with
// anything after it, the first argument is a table path like any other.
// The tool's usage goes to standard output for --help and -h, "PROGRAM
// (vpftable) VERSION" for --version.  Returns the exit status when the
// option was answered: 0, or 1 when standard output could not take the
// answer (reported as a write error); -1 when there is a table to dump.
int answer_option(int argc, char **argv, const program &tool);

}  // namespace dump
