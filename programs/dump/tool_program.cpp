/*
 * Writes the messages, help and version text that the tools share, and turns a parsed command line
 * into an exit status or the sign to go on.
 */
#include "dump/tool_program.h"

#include <cstdio>

#include "vpftable.h"

namespace dump {

namespace {

void put(std::string_view text, FILE *stream) { std::fwrite(text.data(), 1, text.size(), stream); }

std::string_view first_line(std::string_view text) { return text.substr(0, text.find('\n')); }

}  // namespace

// Both views are kept without a copy, so the characters behind them must outlive the program
// object.
program::program(std::string_view name, std::string_view usage) : name_(name), usage_(usage) {}

void program::report(std::string_view path, std::string_view reason) const {
    std::fprintf(stderr, "%.*s: %.*s: %.*s\n", int(name_.size()), name_.data(), int(path.size()),
                 path.data(), int(reason.size()), reason.data());
}

void program::report(std::string_view reason) const {
    std::fprintf(stderr, "%.*s: %.*s\n", int(name_.size()), name_.data(), int(reason.size()),
                 reason.data());
}

int program::usage_error(std::string_view reason) const {
    report(reason);
    put(first_line(usage_), stderr);
    std::fprintf(stderr, "\nTry '%.*s --help' for more.\n", int(name_.size()), name_.data());
    return int(status::damaged);
}

int program::answer(const arguments &args) const {
    // Help wins over version, and both win over a parse error on the same line.
    if (args.help) {
        put(usage_, stdout);
        // The flush brings out a failure that buffering would hide, so that it can give status 1.
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (args.version) {
        std::printf("%.*s (vpftable) %s\n", int(name_.size()), name_.data(), vpftable_version());
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (!args.error.empty()) return usage_error(args.error);
    return -1;
}

}  // namespace dump
