/*
 * Answers the command line before a tool does its work, and words its messages. answer() takes
 * --help first, then --version, then a parse error, and returns -1 when none applies. The name and
 * usage are held as views, so the caller's strings must outlive the program object.
 */
#include "dump/tool_program.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "vpftable.h"

namespace dump {

namespace {

void put(std::string_view text, FILE *stream) { std::fwrite(text.data(), 1, text.size(), stream); }

std::string_view first_line(std::string_view text) { return text.substr(0, text.find('\n')); }

}  // namespace

program::program(std::string_view name, std::string_view usage) : name_(name), usage_(usage) {}

void program::report(std::string_view path, std::string_view reason) const {
    // A view need not end in a NUL byte, so each one is printed with its length.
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

// The status of an answer on standard output: 1, with the reason said,
// when it could not be written.
int program::answered() const {
    // ferror also catches a write that failed before this flush; errno may then still be 0, and
    // EIO stands in as the reason.
    if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0) return 0;
    const int error = errno;
    report(std::string("write error: ") + std::strerror(error != 0 ? error : EIO));
    return 1;
}

int program::answer(const arguments &args) const {
    if (args.help) {
        // Cleared so that answered() does not report an error left by an earlier call.
        errno = 0;
        put(usage_, stdout);
        return answered();
    }
    if (args.version) {
        errno = 0;
        std::printf("%.*s (vpftable) %s\n", int(name_.size()), name_.data(), vpftable_version());
        return answered();
    }
    if (!args.error.empty()) return usage_error(args.error);
    return -1;
}

}  // namespace dump
