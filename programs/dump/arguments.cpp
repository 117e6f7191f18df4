/*
 * Turns argv into an arguments value by checking its words against the caller's option table.
 * parser::run sorts the words into paths, long options and short ones; the methods it calls record
 * an option or set the error, which ends the walk. They share the index i_, so an option can use
 * up the word after it. Lookups on the result go by long name, whichever form was typed.
 */
#include "arguments.h"

#include <algorithm>

namespace dump {

namespace {

const option_spec *find_long(std::span<const option_spec> specs, std::string_view name) {
    const auto found = std::find_if(specs.begin(), specs.end(),
                                    [&](const option_spec &rule) { return rule.name == name; });
    return found != specs.end() ? &*found : nullptr;
}

const option_spec *find_short(std::span<const option_spec> specs, char name) {
    const auto found = std::find_if(specs.begin(), specs.end(), [&](const option_spec &rule) {
        // A rule with short_name '\0' has no short form, so it must match nothing.
        return rule.short_name != '\0' && rule.short_name == name;
    });
    return found != specs.end() ? &*found : nullptr;
}

class parser {
public:
    parser(int argc, char **argv, std::span<const option_spec> specs)
        : argc_(argc), argv_(argv), specs_(specs) {}

    arguments run() {
        bool options_end = false;
        for (i_ = 1; i_ < argc_ && parsed_.error.empty(); ++i_) {
            const std::string_view arg = argv_[i_];
            // An empty word or a lone "-" is too short to be an option and counts as a path.
            if (options_end || arg.size() < 2 || arg[0] != '-') {
                parsed_.paths.emplace_back(arg);
            } else if (arg == "--") {
                options_end = true;
            } else if (arg.starts_with("--")) {
                take_long(arg.substr(2));
            } else {
                take_short(arg);
            }
        }
        // parsed_ is moved out, so a parser is good for one run.
        return std::move(parsed_);
    }

private:
    void take_long(std::string_view body) {
        const size_t equals = body.find('=');
        // Without '=', equals is npos and the whole body is the name; "format=csv" gives equals 6,
        // name "format" and a value from position 7.
        const std::string_view name = body.substr(0, equals);
        // With '=', as in "help=x", the built-in answer is passed over and the table decides.
        if (equals == std::string_view::npos && answer_builtin(name)) return;
        const option_spec *rule = find_long(specs_, name);
        if (rule == nullptr) {
            fail("unknown option '--" + std::string(name) + "'");
        } else if (!rule->takes_value && equals != std::string_view::npos) {
            fail("option '--" + std::string(name) + "' takes no value");
        } else if (!rule->takes_value) {
            // The stored name is a view into the table's text, not a copy, so that text must
            // outlive the result.
            parsed_.options.emplace_back(rule->name, std::string());
        } else if (equals != std::string_view::npos) {
            parsed_.options.emplace_back(rule->name, std::string(body.substr(equals + 1)));
        } else {
            take_next_value(*rule, "--" + std::string(name));
        }
    }

    void take_short(std::string_view arg) {
        if (arg == "-h") {
            parsed_.help = true;
            return;
        }
        const option_spec *rule = find_short(specs_, arg[1]);
        if (rule == nullptr) {
            fail("unknown option '" + std::string(arg) + "'");
        } else if (!rule->takes_value) {
            // Flags can't be run together: "-ab" is refused even when both letters are flags.
            if (arg.size() > 2)
                fail("unknown option '" + std::string(arg) + "'");
            else
                parsed_.options.emplace_back(rule->name, std::string());
        } else if (arg.size() > 2) {
            parsed_.options.emplace_back(rule->name, std::string(arg.substr(2)));
        } else {
            take_next_value(*rule, std::string(arg.substr(0, 2)));
        }
    }

    void take_next_value(const option_spec &rule, const std::string &shown) {
        if (i_ + 1 >= argc_) {
            fail("option '" + shown + "' needs a value");
            return;
        }
        // The next word is taken whatever it looks like, even "--" or "-x", and stepping i_ keeps
        // run from reading it again.
        parsed_.options.emplace_back(rule.name, std::string(argv_[++i_]));
    }

    bool answer_builtin(std::string_view name) {
        if (name == "help") parsed_.help = true;
        if (name == "version") parsed_.version = true;
        return name == "help" || name == "version";
    }

    void fail(std::string message) { parsed_.error = std::move(message); }

    int argc_;
    char **argv_;
    std::span<const option_spec> specs_;
    int i_ = 1;
    arguments parsed_;
};

}  // namespace

bool arguments::has(std::string_view name) const {
    return std::any_of(options.begin(), options.end(),
                       [&](const auto &option) { return option.first == name; });
}

std::optional<std::string> arguments::value(std::string_view name) const {
    for (auto it = options.rbegin(); it != options.rend(); ++it)
        if (it->first == name) return it->second;
    return std::nullopt;
}

arguments parse_arguments(int argc, char **argv, std::span<const option_spec> specs) {
    return parser(argc, argv, specs).run();
}

}  // namespace dump
