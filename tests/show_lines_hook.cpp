/*
 * Defines the C-linkage show_lines, which copies the lines it is given into a process-wide list
 * and returns what the answer function, if one is set, gives for that showing.
 */
#include "show_lines_hook.h"

#include "vpftable.h"

namespace test_hooks {
namespace {
std::vector<std::vector<std::string>> showings;
answer_fn answer;
}  // namespace

void reset_show_lines() {
    showings.clear();
    answer = nullptr;
}

void answer_show_lines(answer_fn fn) { answer = std::move(fn); }

const std::vector<std::vector<std::string>> &shown_lines() { return showings; }

}  // namespace test_hooks

extern "C" int16_t show_lines(char **lines, int16_t n) {
    std::vector<std::string> showing;
    for (int16_t i = 0; i < n; ++i) showing.emplace_back(lines[i]);
    test_hooks::showings.push_back(std::move(showing));
    // Counted after the push, so the first showing is 1.
    const int call = static_cast<int>(test_hooks::showings.size());
    return test_hooks::answer ? test_hooks::answer(call) : 0;
}
