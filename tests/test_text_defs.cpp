// Text definition files: logical lines (comments dropped, continued lines
// joined) and the header definition string taken from the first of them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "fixture.h"
#include "guards.h"
#include "platform.h"
#include "vpftable.h"

namespace {

using guards::captured_messages;

// unique_ptr calls its deleter only for a non-null pointer, so fclose is not handed a null stream
// here. Closing a stream made by tmpfile also removes its file.
struct file_closer {
    void operator()(FILE *file) const { std::fclose(file); }
};
using stream = std::unique_ptr<FILE, file_closer>;

// A binary stream holding exactly these bytes, positioned at the start.
stream stream_of(const std::string &content) {
    // tmpfile opens in binary update mode, so carriage returns and line ends reach the reader
    // exactly as the case spells them.
    stream file(std::tmpfile());
    std::fwrite(content.data(), 1, content.size(), file.get());
    // C requires a repositioning call between writing and reading on one update stream; this one
    // also puts the reader at the first byte.
    std::rewind(file.get());
    return file;
}

// Calls get_line until it returns null, which marks the end of the stream. Each returned line
// belongs to the caller, so it is copied into the vector before it is freed.
std::vector<std::string> all_lines(const std::string &content) {
    stream file = stream_of(content);
    std::vector<std::string> lines;
    while (char *line = get_line(file.get())) {
        lines.emplace_back(line);
        std::free(line);
    }
    return lines;
}

// The expected lines carry no line end. An empty vector means that the very first get_line call
// returns null, unlike a vector holding "", which stands for a line that is present but empty.
struct line_case {
    const char *label;
    std::string content;
    std::vector<std::string> lines;
};

TEST(TextDefs, get_line_cases) {
    // Lengths on both sides of 256 and at its double exercise buffer growth, where an off-by-one
    // would lose or add a character.
    const std::string l256(256, 'a'), l512(512, 'b'), l255(255, 'c'), l257(257, 'd');
    // A hash starts a comment only at the start of a logical line: the bytes a, backslash, line
    // end, #b give "a#b", because the second piece continues the first. A backslash joins lines
    // only when the line end follows it directly; before a blank, a carriage return or the end of
    // the stream it stays in the text.
    const std::vector<line_case> cases = {
        {"empty stream", "", {}},
        {"only comments", "# one\n# two\n", {}},
        {"last comment without a line end", "# one\n# two", {}},
        {"empty first line", "\nabc\n", {"", "abc"}},
        {"last line without a line end", "abc\ndef", {"abc", "def"}},
        {"comments before each line", "#c\nx\n#c\n#c\ny\n", {"x", "y"}},
        {"continued lines", "#c\nL;a;\\\nb;\\\nc;\n", {"L;a;b;c;"}},
        {"continued into a hash", "a\\\n#b\n", {"a#b"}},
        {"hash inside a line", "a#b\n", {"a#b"}},
        {"continuation at the end", "x\\\n", {"x"}},
        {"backslash pair stays", "a\\#b\\;\n", {"a\\#b\\;"}},
        {"backslash and blank stay", "a\\ b\\ \n", {"a\\ b\\ "}},
        {"backslash last in the stream", "ab\\", {"ab\\"}},
        {"backslash before a carriage return", "a\\\r\n", {"a\\\r"}},
        {"carriage return kept", "a;\r\n", {"a;\r"}},
        {"255 characters", l255 + "\n", {l255}},
        {"256 characters", l256 + "\n" + l256, {l256, l256}},
        {"257 characters", l257 + "\n", {l257}},
        {"512 characters", l512 + "\n" + l512, {l512, l512}},
        {"512 characters made of continued pieces", l256 + "\\\n" + l256 + "\n", {l256 + l256}},
    };
    for (const line_case &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(all_lines(c.content), c.lines);
    }
}

TEST(TextDefs, get_line_leaves_the_stream_after_the_line_end) {
    stream file = stream_of("#c\nfirst\nsecond\n");
    char *line = get_line(file.get());
    ASSERT_NE(line, nullptr);
    std::free(line);
    // The expected position is 9: three bytes for the comment line and six for "first" with its
    // line end. Reading ahead would make the next call miss the start of "second".
    EXPECT_EQ(std::ftell(file.get()), long(std::string("#c\nfirst\n").size()));
}

// The leading line end separates this message from an earlier one, since get_line's own message
// ends without one.
const std::string no_definition = "\nread_text_defstr: No definition string in input file\n";

TEST(TextDefs, failed_growth_gives_up_the_line) {
    stream file = stream_of(std::string(300, 'x') + ";\n");
    // The stream and the capture are set up before the failure is armed, so the allocations
    // counted start with get_line's own.
    captured_messages messages;
    // The first block is granted; growing it is refused.
    vpf::platform::testing::fail_allocation(2);
    char *line = get_line(file.get());
    vpf::platform::testing::fail_allocation(0);
    EXPECT_EQ(line, nullptr);
    EXPECT_EQ(messages.text(), "get_line: Out of Memory");
}

// The failure inside get_line surfaces as two messages in a row, the cause first and then the
// missing definition.
TEST(TextDefs, failed_growth_leaves_no_definition_string) {
    stream file = stream_of(std::string(300, 'x') + ";\n");
    captured_messages messages;
    vpf::platform::testing::fail_allocation(2);
    char *definition = read_text_defstr(file.get(), nullptr);
    vpf::platform::testing::fail_allocation(0);
    EXPECT_EQ(definition, nullptr);
    EXPECT_EQ(messages.text(), "get_line: Out of Memory" + no_definition);
}

// The statement runs in a child process, so neither the redirected output nor the armed failure
// reaches the other tests. Unlike a refused growth, a refused first block exits with status 1
// instead of returning null.
TEST(TextDefs, exhaustion_for_the_first_block_ends_the_program_in_the_read_module) {
    EXPECT_EXIT(
        {
            // The report goes to standard output; the death test sees stderr.
            dup2(2, 1);
            stream file = stream_of("L;d;-;;\n");
            vpf::platform::testing::fail_allocation(1);
            (void)get_line(file.get());
        },
        testing::ExitedWithCode(1), "out of memory in vpfread");
}

struct defstr_case {
    const char *label;
    std::string content;
    const char *definition;  // nullptr: none, with the message
};

// Only the first logical line counts: a good definition after an empty line is not found. With a
// carriage return line end, get_line keeps the return after the last semicolon, so the line no
// longer ends in one.
TEST(TextDefs, read_text_defstr_cases) {
    const std::vector<defstr_case> cases = {
        {"after comments", "# roads\n#\nL;Roads;-;ID=I,1,P,Id,:;\nrest\n",
         "L;Roads;-;ID=I,1,P,Id,:;"},
        {"continued", "L;Roads;-;\\\nID=I,1,P,Id,:;", "L;Roads;-;ID=I,1,P,Id,:;"},
        {"no closing semicolon", "L;Roads;-;ID=I,1,P,Id,:\n", nullptr},
        {"empty first line", "\nL;Roads;-;ID=I,1,P,Id,:;\n", nullptr},
        {"carriage return line end", "L;Roads;-;ID=I,1,P,Id,:;\r\n", nullptr},
        {"only comments", "# nothing here\n", nullptr},
        {"empty file", "", nullptr},
    };
    for (const defstr_case &c : cases) {
        SCOPED_TRACE(c.label);
        stream file = stream_of(c.content);
        // A fresh capture for each case keeps one case's message out of the next comparison.
        fixture::captured_stream messages;
        char *definition = read_text_defstr(file.get(), messages.get());
        if (c.definition == nullptr) {
            EXPECT_EQ(definition, nullptr);
            EXPECT_EQ(messages.text(), no_definition);
        } else {
            ASSERT_NE(definition, nullptr);
            EXPECT_STREQ(definition, c.definition);
            EXPECT_EQ(messages.text(), "");
        }
        // free accepts null, so this one call serves both branches.
        std::free(definition);
    }
}

TEST(TextDefs, read_text_defstr_starts_from_the_beginning) {
    stream file = stream_of("#c\nL;d;-;ID=I,1,P,Id,:;\n");
    // From the end of the stream nothing would be left to read, so a definition comes back only if
    // the function rewinds first.
    std::fseek(file.get(), 0, SEEK_END);
    char *definition = read_text_defstr(file.get(), nullptr);
    ASSERT_NE(definition, nullptr);
    EXPECT_STREQ(definition, "L;d;-;ID=I,1,P,Id,:;");
    std::free(definition);
}

TEST(TextDefs, read_text_defstr_without_a_stream_reports_to_error_stream) {
    stream file = stream_of("no definition\n");
    captured_messages messages;
    EXPECT_EQ(read_text_defstr(file.get(), nullptr), nullptr);
    EXPECT_EQ(messages.text(), no_definition);
}

// A definition read from a text file is what a table being written takes
// as its header.
TEST(TextDefs, definition_string_parses_as_a_header) {
    stream file =
        stream_of("# points\nL;Points;-;ID=I,1,P,Row Id,-,-,-,:\\\nXY=C,*,N,Where,-,-,-,:;\n");
    char *definition = read_text_defstr(file.get(), nullptr);
    ASSERT_NE(definition, nullptr);
    table_desc table{};
    table.open_mode = mode_write;
    table.definition_text = definition;
    EXPECT_EQ(parse_data_def(&table), -1);
    // Stops the test here on a wrong count, before columns[1] is indexed.
    ASSERT_EQ(table.column_count, 2);
    EXPECT_STREQ(table.columns[1].column_name, "XY");
    EXPECT_EQ(table.columns[1].type_code, 'C');
    // The names are freed before the array that holds their pointers.
    for (int32_t i = 0; i < table.column_count; ++i) std::free(table.columns[i].column_name);
    std::free(table.columns);
    std::free(definition);
    // This flag is global, so it is put back to 0 to keep a value set while parsing from reaching
    // later tests.
    byte_swap_active = 0;
}

}  // namespace
