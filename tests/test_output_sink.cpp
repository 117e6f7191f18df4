// The dump programs' output sink: what it writes to a stream it is given,
// the first failed write kept and what follows it dropped, and the buffer
// handed over when the program ends from inside the library.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "dump/output_sink.h"
#include "fixture.h"

namespace {

// The sink leaves its stream unbuffered: read back in one piece.
std::string contents(FILE *file) {
    std::fflush(file);
    std::fseek(file, 0, SEEK_END);
    std::string text(size_t(std::ftell(file)), '\0');
    std::rewind(file);
    text.resize(std::fread(text.data(), 1, text.size(), file));
    return text;
}

TEST(OutputSink, WritesEveryKindOfPieceToTheStreamItIsGiven) {
    FILE *file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    const std::string long_text(dump::output::capacity + 10, 'q');
    std::string expected;
    {
        dump::output out(file);
        out.number(-42, "   ");
        out.coordinate({1.5f, -0.25f});
        out.text("Main");
        out.character('\n');
        // A formatter of its own, straight into the buffer.
        const std::string_view piece = "abcde";
        std::copy(piece.begin(), piece.end(), out.reserve(piece.size()));
        out.commit(3);
        out.text(long_text);
        for (int i = 0; i < 20000; ++i) out.number(i, "\n");
        expected = "-42   1.500000 -0.250000 \nMain\nabc" + long_text;
        for (int i = 0; i < 20000; ++i) expected += std::to_string(i) + "\n";
        EXPECT_FALSE(out.failed());
    }
    EXPECT_EQ(contents(file), expected);
    std::fclose(file);
}

// The stream's descriptor is /dev/full for the first write, then a file
// that would take every later one: the sink keeps the first failure and
// writes nothing after it.
TEST(OutputSink, KeepsTheFirstFailedWriteAndDropsWhatFollows) {
    const int descriptor = ::open("/dev/full", O_WRONLY);
    if (descriptor < 0) GTEST_SKIP() << "no /dev/full";
    FILE *file = ::fdopen(descriptor, "w");
    ASSERT_NE(file, nullptr);
    fixture::temp_dir dir;
    const std::string path = dir.file("later");
    {
        dump::output out(file);
        out.text("END");
        EXPECT_FALSE(out.failed());
        out.sync();
        EXPECT_TRUE(out.failed());
        EXPECT_EQ(out.error(), ENOSPC);

        const int later = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(later, 0);
        ASSERT_EQ(::dup2(later, descriptor), descriptor);
        ::close(later);
        out.text("dropped");
        out.sync();
        out.text(std::string(dump::output::capacity + 1, 'x'));
        out.number(7, "\n");
        EXPECT_EQ(out.error(), ENOSPC);
    }
    std::fclose(file);
    EXPECT_EQ(std::filesystem::file_size(path), 0u);
}

// The library ends the program with std::exit when memory runs out; what
// the sink still holds goes out then.
TEST(OutputSink, WhatIsBufferedGoesOutWhenTheProgramExits) {
    fixture::temp_dir dir;
    const std::string path = dir.file("out");
    const pid_t child = fork();
    if (child == 0) {
        FILE *file = std::fopen(path.c_str(), "w");
        if (file == nullptr) _exit(126);
        static dump::output *out = new dump::output(file);
        out->text("1\n8.500000 49.750000 \n");
        std::exit(1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    FILE *file = std::fopen(path.c_str(), "r");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(contents(file), "1\n8.500000 49.750000 \n");
    std::fclose(file);
}

}  // namespace
