// The test binary's message hook: records every showing and answers what
// the test asks for (0, no second try, by default).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace test_hooks {

using answer_fn = std::function<int16_t(int call_number)>;

// Forget what was shown and answer 0 again.
void reset_show_lines();
// Answer with answer(k) on the k-th showing (from 1) after the last reset.
void answer_show_lines(answer_fn fn);
// The lines of every showing since the last reset, in order.
const std::vector<std::vector<std::string>> &shown_lines();

}  // namespace test_hooks
