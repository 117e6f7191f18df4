// The command line of the table tools, as shell tools take it: options
// before or after the paths, "--name VALUE" or "--name=VALUE", "-o FILE" or
// "-oFILE", "--" ends the options, "-h"/"--help" and "--version" anywhere.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace dump {

// One option a program takes besides --help, -h and --version.
struct option_spec {
    std::string_view name;   // "format" for --format
    char short_name = '\0';  // 'o' for -o; '\0' for none
    bool takes_value = false;
};

struct arguments {
    // Options in the order given; a flag has an empty value.
    std::vector<std::pair<std::string_view, std::string>> options;
    std::vector<std::string> paths;
    bool help = false;
    bool version = false;
    std::string error;  // the usage error, empty when the line is sound

    bool has(std::string_view name) const;
    // The value given last for the option, as a later one overrides.
    std::optional<std::string> value(std::string_view name) const;
};

arguments parse_arguments(int argc, char **argv, std::span<const option_spec> specs);

}  // namespace dump
