// What every table tool shares: its name in messages, its usage, its exit
// status, and the console side of the library's data-disc prompt.
//
// Messages go to standard error as "PROGRAM: PATH: reason"; standard output
// carries data only.  Exit statuses: 0 complete, 1 a table not opened or
// the output not written, 2 rows damaged or a usage error.
#pragma once

#include <string_view>

#include "dump/arguments.h"

namespace dump {

enum class status : int { complete = 0, failed = 1, damaged = 2 };

// The worse of two outcomes: a failure outranks damage, damage a complete run.
constexpr status worse(status a, status b) {
    constexpr auto rank = [](status s) {
        return s == status::failed ? 2 : s == status::damaged ? 1 : 0;
    };
    return rank(a) >= rank(b) ? a : b;
}

class program {
public:
    // usage: the whole --help text, ending with a line end; its first line
    // is repeated after a usage error.
    program(std::string_view name, std::string_view usage);

    std::string_view name() const { return name_; }
    std::string_view usage() const { return usage_; }

    // "NAME: PATH: reason" and "NAME: reason" on standard error.
    void report(std::string_view path, std::string_view reason) const;
    void report(std::string_view reason) const;

    // "NAME: reason", then the usage's first line and a pointer to --help,
    // on standard error; returns the usage-error status, 2.
    int usage_error(std::string_view reason) const;

    // Answers --help (usage on standard output) and --version, and a line
    // that does not parse.  Returns the exit status when the command line
    // was answered so, or -1 when the program is to go on.
    int answer(const arguments &args) const;

private:
    int answered() const;

    std::string_view name_;
    std::string_view usage_;
};

}  // namespace dump
