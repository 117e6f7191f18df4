// What the tests of the SVG pictures run besides the programs: an XML
// parser for well-formedness, rsvg-convert and a Python interpreter for
// the rendered pixels.  Each is looked up on PATH when the test runs.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "program_runner.h"

namespace svg_check {

// The program's full path from PATH, or "" when it is not there.
inline std::string find_on_path(std::string_view name) {
    const char *path = std::getenv("PATH");
    std::string_view dirs = path != nullptr ? path : "/usr/bin:/bin";
    while (true) {
        const size_t colon = dirs.find(':');
        std::string candidate(dirs.substr(0, colon));
        candidate += (candidate.empty() ? "./" : "/") + std::string(name);
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        if (colon == std::string_view::npos) return "";
        dirs.remove_prefix(colon + 1);
    }
}

// Debian's python3, whatever interpreter PATH names first.
inline std::string python() {
    if (::access("/usr/bin/python3", X_OK) == 0) return "/usr/bin/python3";
    return find_on_path("python3");
}

inline std::string xmllint() { return find_on_path("xmllint"); }

// What xmllint says against the file ("" when it is well-formed).
inline std::string xml_problems(const std::string &file) {
    const program_runner::run_result result =
        program_runner::run(xmllint().c_str(), {"--noout", "--nonet", file});
    if (result.status == 0 && result.err.empty()) return "";
    return "xmllint status " + std::to_string(result.status) + ": " + result.err;
}

constexpr const char *xmllint_missing = "xmllint not found: install Debian's libxml2-utils";
constexpr const char *rsvg_missing = "rsvg-convert not found: install Debian's librsvg2-bin";

}  // namespace svg_check
