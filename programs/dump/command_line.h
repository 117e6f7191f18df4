// The dump programs' command line: the table's path, and the options
// answered in place of a dump.
#pragma once

#include <string>

namespace dump {

// The table's path: the first argument as it stands, or else one line of
// standard input of any length, without its line end.
std::string table_path(int argc, char **argv);

// --help and --version, each only as the sole argument: with anything
// after it, the first argument is a table path like any other.  usage goes
// to standard output for --help, "PROGRAM (vpftable) VERSION" for
// --version.  Returns whether the option was answered.
bool answer_option(int argc, char **argv, const char *program, const char *usage);

}  // namespace dump
