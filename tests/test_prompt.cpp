// open_with_prompt and the critical-error handler it installs.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "fixture.h"
#include "internal.h"
#include "platform.h"
#include "show_lines_hook.h"

namespace {

namespace platform = vpf::platform;
using lines = std::vector<std::string>;

// The caller's handler, which every way out of open_with_prompt must put
// back.
int callers_handler(int /*unused*/, int /*unused*/, void * /*unused*/) { return 7; }

// Each test starts from callers_handler as the installed handler and no data drive letter. The
// globals are restored afterwards, so tests don't depend on the order they run in.
class Prompt : public ::testing::Test {
protected:
    void SetUp() override {
        test_hooks::reset_show_lines();
        platform::set_critical_handler(callers_handler);
        data_drive = '\0';
    }
    // This runs after a failed assertion too, so files gathered by open() are closed and the saved
    // handler, drive and error code come back whichever way the test ended.
    void TearDown() override {
        test_hooks::reset_show_lines();
        platform::set_critical_handler(saved_handler_);
        data_drive = saved_drive_;
        last_device_error = saved_device_error_;
        for (FILE *file : opened_) std::fclose(file);
    }

    // open_with_prompt, checking that the caller's handler is back in force.
    FILE *open(const std::string &path, const char *mode = "rb",
               const char *disc = "VPF data disc") {
        FILE *file = open_with_prompt(path.c_str(), mode, disc);
        // The check covers a null result as well as a successful open, since both paths have to
        // restore the handler.
        EXPECT_EQ(platform::get_critical_handler(), &callers_handler);
        // The fixture owns the stream from here on. Tests must not close it themselves, or
        // TearDown would close it twice.
        if (file != nullptr) opened_.push_back(file);
        return file;
    }

    std::string missing() const { return dir_.file("missing.tab"); }
    // Gives the four lines in display order. Nothing is shortened here, so a test of long texts
    // has to pass strings already cut to the line widths.
    static lines prompt_for(const std::string &path, const std::string &disc = "VPF data disc") {
        return {"Please insert", disc, "in data drive", path};
    }

    fixture::temp_dir dir_;

private:
    // These initialisers run while the fixture is being constructed, before SetUp overwrites the
    // globals, so they hold the values from before the test.
    platform::critical_handler saved_handler_ = platform::get_critical_handler();
    char saved_drive_ = data_drive;
    int16_t saved_device_error_ = last_device_error;
    std::vector<FILE *> opened_;
};

TEST_F(Prompt, opens_with_the_callers_mode_and_shows_nothing) {
    fixture::write_file(dir_.path() / "edg", std::string_view("L;x;"));
    FILE *existing = open(dir_.file("edg"));
    ASSERT_NE(existing, nullptr);
    // The fifth byte stays zero, so the four bytes read form a terminated string.
    char text[5] = {};
    EXPECT_EQ(std::fread(text, 1, 4, existing), 4u);
    EXPECT_STREQ(text, "L;x;");

    EXPECT_NE(open(dir_.file("new.tab"), "wb"), nullptr);
    EXPECT_TRUE(std::filesystem::exists(dir_.path() / "new.tab"));
    EXPECT_TRUE(test_hooks::shown_lines().empty());
}

TEST_F(Prompt, a_failed_open_shows_the_four_lines_and_gives_up_when_answered_0) {
    EXPECT_EQ(open(missing()), nullptr);
    EXPECT_EQ(test_hooks::shown_lines(), std::vector<lines>{prompt_for(missing())});
}

TEST_F(Prompt, tries_again_after_every_nonzero_answer_until_the_open_succeeds) {
    const std::string path = missing();
    std::vector<platform::critical_handler> handlers_in_hook;
    // Calls are numbered from 1. The file appears during call 3, so the next attempt succeeds and
    // exactly three prompts have been recorded.
    test_hooks::answer_show_lines([&](int call) -> int16_t {
        handlers_in_hook.push_back(platform::get_critical_handler());
        if (call == 3) fixture::write_file(path, std::string_view("L;"));
        return 1;
    });

    EXPECT_NE(open(path), nullptr);
    EXPECT_EQ(test_hooks::shown_lines(), std::vector<lines>(3, prompt_for(path)));
    EXPECT_EQ(handlers_in_hook, std::vector<platform::critical_handler>(3, &device_error_handler));
}

TEST_F(Prompt, tries_again_until_the_hook_answers_0) {
    // Calls 1 to 3 answer -1 and call 4 answers 0, hence four prompts. A negative answer counts as
    // a wish to retry, just like a positive one.
    test_hooks::answer_show_lines([](int call) -> int16_t { return call < 4 ? -1 : 0; });
    EXPECT_EQ(open(missing()), nullptr);
    EXPECT_EQ(test_hooks::shown_lines().size(), 4u);
}

// A path that starts with the data drive's letter, in either case, is on the
// drive that holds the data: no disc can be missing, so there is no prompt.
TEST_F(Prompt, a_path_on_the_data_drive_fails_at_once) {
    // The three pairs cover a lower-case drive with an upper-case path, the reverse, and an exact
    // match.
    const struct {
        char drive;
        const char *path;
    } cases[] = {
        {'q', "Q-no-such-dir/edg"}, {'Q', "q-no-such-dir/edg"}, {'Q', "Q-no-such-dir/edg"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        data_drive = c.drive;
        // Were a prompt shown by mistake, this hook would ask for two retries and then stop, so
        // the test would fail on the recorded lines rather than loop.
        test_hooks::answer_show_lines([](int call) -> int16_t { return call < 3; });
        EXPECT_EQ(open(c.path), nullptr);
        EXPECT_TRUE(test_hooks::shown_lines().empty());
    }

    // A path on another letter is still prompted for. The reset drops the loop's hook, so the
    // default answer ends the attempt after one prompt.
    data_drive = 'q';
    test_hooks::reset_show_lines();
    EXPECT_EQ(open("r-no-such-dir/edg"), nullptr);
    EXPECT_EQ(test_hooks::shown_lines().size(), 1u);
}

TEST_F(Prompt, an_empty_path_fails_without_a_prompt) {
    EXPECT_EQ(open(""), nullptr);
    EXPECT_TRUE(test_hooks::shown_lines().empty());
}

// The lines are shared by every call: each one must clear what a longer
// earlier text left behind.
TEST_F(Prompt, the_disc_line_holds_40_characters_and_the_path_line_54) {
    // Fifty characters are cut to 40. The path has 12 + 60 = 72 characters, of which the first 54
    // remain: the directory part and 42 letters.
    const std::string long_disc(50, 'D');
    const std::string long_path = "no-such-dir/" + std::string(60, 'p');
    open(long_path, "rb", long_disc.c_str());
    open("x", "rb", "Disc 2");

    ASSERT_EQ(test_hooks::shown_lines().size(), 2u);
    EXPECT_EQ(test_hooks::shown_lines()[0],
              prompt_for(long_path.substr(0, 54), long_disc.substr(0, 40)));
    EXPECT_EQ(test_hooks::shown_lines()[1], prompt_for("x", "Disc 2"));
}

TEST_F(Prompt, a_disk_error_is_recorded_and_ignored) {
    last_device_error = 0;
    ::testing::internal::CaptureStdout();
    // The second argument has its top bit clear, which marks a disk error. The answer 0 means
    // ignore, and the first argument becomes last_device_error.
    EXPECT_EQ(device_error_handler(0x02, 0x0001, nullptr), 0);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(last_device_error, 0x02);
}

// The message goes past stdio: it lands ahead of text still in the buffer.
TEST_F(Prompt, another_devices_error_prints_device_error_and_fails_the_call) {
    // A value unlike the code passed below shows that this branch leaves last_device_error alone.
    last_device_error = 5;
    // Text left over from earlier output is flushed first, so that it can't end up in the capture.
    std::fflush(stdout);
    ::testing::internal::CaptureStdout();
    std::printf("buffered");
    EXPECT_EQ(device_error_handler(0x09, 0x8004, nullptr), -1);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "device errorbuffered");
    EXPECT_EQ(last_device_error, 5);
}

TEST_F(Prompt, device_errors_raised_during_the_open_reach_its_handler) {
    last_device_error = 0;
    std::vector<int> actions;
    // The errors are raised from inside the prompt, while open_with_prompt's own handler is
    // installed. The first has the top bit clear and gets 0, the second has it set and gets -1.
    test_hooks::answer_show_lines([&](int) -> int16_t {
        actions.push_back(platform::raise_critical_error(0x0C, 0x0003));
        actions.push_back(platform::raise_critical_error(0x0A, 0x8000));
        return 0;
    });
    std::fflush(stdout);
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(open(missing()), nullptr);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "device error");
    EXPECT_EQ(actions, (std::vector<int>{0, -1}));
    EXPECT_EQ(last_device_error, 0x0C);

    // With the open finished, the same error reaches callers_handler again, which answers 7.
    EXPECT_EQ(platform::raise_critical_error(0x0C, 0x0003), 7);
}

}  // namespace
