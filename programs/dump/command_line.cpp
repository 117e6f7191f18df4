#include "dump/command_line.h"

#include <cstdio>
#include <string_view>

#include "vpftable.h"

namespace dump {

std::string table_path(int argc, char **argv) {
    if (argc > 1) return argv[1];
    std::string path;
    for (int c = std::getchar(); c != EOF && c != '\n'; c = std::getchar()) path.push_back(char(c));
    if (!path.empty() && path.back() == '\r') path.pop_back();
    return path;
}

bool answer_option(int argc, char **argv, const char *program, const char *usage) {
    if (argc != 2) return false;
    const std::string_view option = argv[1];
    if (option == "--help") {
        std::fputs(usage, stdout);
        return true;
    }
    if (option == "--version") {
        std::printf("%s (vpftable) %s\n", program, vpftable_version());
        return true;
    }
    return false;
}

}  // namespace dump
