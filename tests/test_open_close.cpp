// Opening and closing tables: paths split into directory and name, row
// counts of fixed-length tables, the index found or missing, the two
// decisions on holding the index and the rows in memory, opening for
// writing, closing twice, and the quick table-file test.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "fixture.h"
#include "guards.h"
#include "platform.h"
#include "show_lines_hook.h"
#include "terminal.h"
#include "vpftable.h"

namespace {

using guards::captured_messages;
using guards::free_memory_as;
using guards::open_table;

using fixture::byte_string;

constexpr std::string_view variable_header =
    "L;Edges;-;ID=I,1,P,Row id,-,-,-,:NAME=T,*,N,Name,-,-,-,:;";

byte_string variable_row(int32_t id, std::string_view name, bool msb = false) {
    return fixture::bytes(msb).i32(id).i32(int32_t(name.size())).text(name).data();
}

// Writes a table and its index under the given paths.
void write_variable_table(const std::string &table_path, const std::string &index_path,
                          const std::vector<byte_string> &rows,
                          std::string_view header = variable_header, bool msb = false) {
    fixture::bytes table = fixture::table_start(header, msb);
    std::vector<int32_t> lengths;
    for (const byte_string &row : rows) {
        table.raw(row);
        lengths.push_back(int32_t(row.size()));
    }
    fixture::write_file(table_path, table.data());
    fixture::write_file(index_path, fixture::index_for(lengths, int32_t(4 + header.size()), msb));
}

std::string index_path_of(const std::string &table_path) {
    return table_path.substr(0, table_path.size() - 1) + "x";
}

// Runs in a directory and goes back to where it was.
class working_directory {
public:
    explicit working_directory(const std::filesystem::path &dir)
        : saved_(std::filesystem::current_path()) {
        std::filesystem::current_path(dir);
    }
    ~working_directory() { std::filesystem::current_path(saved_); }
    working_directory(const working_directory &) = delete;
    working_directory &operator=(const working_directory &) = delete;

private:
    std::filesystem::path saved_;
};

void expect_not_open(const table_desc &table) {
    EXPECT_EQ(table.is_open, 0);
    EXPECT_EQ(table.table_file, nullptr);
    EXPECT_EQ(table.index_file, nullptr);
    EXPECT_EQ(table.row_count, 0);
    EXPECT_EQ(table.column_count, 0);
    EXPECT_EQ(table.columns, nullptr);
    EXPECT_EQ(table.directory, nullptr);
}

int32_t first_id(const table_desc &table) {
    table_row row = fetch_row(1, table);
    if (row == nullptr) return -1;
    int32_t id;
    std::memcpy(&id, row[0].data, sizeof id);
    release_row(row, table);
    return id;
}

// ---- paths -------------------------------------------------------------------

TEST(OpenTable, PathsSplitAtTheirLastSlashOrBackslash) {
    fixture::temp_dir dir;
    const std::string base = dir.path().string();
    std::filesystem::create_directory(dir.path() / "sub");
    const struct {
        std::string file;       // created under the temporary directory
        std::string given;      // the path handed to the open, after the directory
        std::string directory;  // after the temporary directory
        std::string name;
    } cases[] = {
        {"edg", "/edg  ", "/", "EDG"},
        {"Mixed.Tbl", "/Mixed.Tbl", "/", "MIXED.TBL"},
        {"averyveryverylongname.tbl", "/averyveryverylongname.tbl", "/", "AVERYVERYVER"},
        {"sub/edg", "/sub/edg", "/sub/", "EDG"},
        {"sub\\edg.tbl", "/sub\\edg.tbl", "/sub\\", "EDG.TBL"},
        {"abc         def.t", "/abc         def.t", "/", "ABC"},  // cut to 12, then trimmed
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.given);
        const std::string path = base + "/" + c.file;
        write_variable_table(path, index_path_of(path), {variable_row(7, "seven")});
        open_table table(base + c.given);
        ASSERT_EQ(table->is_open, 1);
        EXPECT_EQ(std::string(table->directory), base + c.directory);
        EXPECT_EQ(std::string(table->table_name), c.name);
        EXPECT_EQ(first_id(*table), 7);
    }
}

TEST(OpenTable, BackslashPathsAreSplitLikeTheirDosNames) {
    // Here a backslash is part of a file name: the DOS path names a file of
    // the working directory, and its index is found beside it.
    fixture::temp_dir dir;
    working_directory inside(dir.path());
    write_variable_table("C:\\DATA\\EDGES.TBL", "C:\\DATA\\EDGES.TBx", {variable_row(3, "c")});
    write_variable_table("\\ABC", "\\ABx", {variable_row(4, "d")});
    write_variable_table("edges", "edgex", {variable_row(5, "e")});
    const struct {
        const char *given;
        const char *directory;
        const char *name;
        int32_t id;
    } cases[] = {
        {"C:\\DATA\\EDGES.TBL ", "C:\\DATA\\", "EDGES.TBL", 3},
        {"\\ABC", "", "\\ABC", 4},  // position 0 is never a separator
        {"edges", "", "EDGES", 5},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.given);
        open_table table(c.given);
        ASSERT_EQ(table->is_open, 1);
        EXPECT_STREQ(table->directory, c.directory);
        EXPECT_STREQ(table->table_name, c.name);
        EXPECT_EQ(first_id(*table), c.id);
    }
}

TEST(OpenTable, PathsLongerThanTheirOldLimitOpen) {
    fixture::temp_dir dir;
    std::filesystem::path deep = dir.path();
    for (int level = 0; level < 5; ++level) deep /= std::string(60, char('a' + level));
    std::filesystem::create_directories(deep);
    const std::string path = (deep / "edg").string();
    ASSERT_GT(path.size(), 300u);
    write_variable_table(path, index_path_of(path), {variable_row(8, "h")});
    open_table table(path);
    ASSERT_EQ(table->is_open, 1);
    EXPECT_EQ(std::string(table->directory), deep.string() + "/");
    EXPECT_EQ(first_id(*table), 8);
}

// ---- table files that cannot be opened ---------------------------------------

TEST(OpenTable, MissingTableFileAsksForTheDiscOnceThenFails) {
    fixture::temp_dir dir;
    const std::string path = dir.file("missing.tbl");
    test_hooks::reset_show_lines();
    captured_messages messages;
    table_desc table = vpf_open_table((path + " ").c_str(), 1, "rb", nullptr);
    expect_not_open(table);
    EXPECT_EQ(messages.text(),
              "\nvpf_open_table: error opening <" + path + ">: No such file or directory\n");
    ASSERT_EQ(test_hooks::shown_lines().size(), 1u);
    const std::vector<std::string> lines = {"Please insert", "VPF data disc", "in data drive",
                                            path.substr(0, 54)};
    EXPECT_EQ(test_hooks::shown_lines()[0], lines);
    close_table(&table);  // a descriptor that is not open: nothing to do
    expect_not_open(table);
}

TEST(OpenTable, EmptyPathFailsLikeAFileThatCannotBeOpened) {
    test_hooks::reset_show_lines();
    for (const char *path : {"", "   "}) {
        captured_messages messages;
        table_desc table = vpf_open_table(path, 1, "rb", nullptr);
        expect_not_open(table);
        EXPECT_EQ(messages.text(), std::string("\nvpf_open_table: error opening <") +
                                       (path[0] ? " " : "") + ">: No such file or directory\n");
    }
    // The blank path is a name to look for, so the disc is asked for once.
    EXPECT_EQ(test_hooks::shown_lines().size(), 1u);
}

// The host is told which file failed and why, in place of reading the
// messages: the table file, its index file, or nothing after a good open.
// A missing index is named as the case rule names it, whatever the other
// case of its letter found.
TEST(OpenTable, FailedOpensRecordTheFileAndTheSystemsReason) {
    fixture::temp_dir dir;
    const std::string table_path = dir.file("edg");
    write_variable_table(table_path, index_path_of(table_path), {variable_row(1, "a")});
    fixture::write_file(dir.file("EDG"), fixture::table_start(variable_header).data());
    fixture::write_file(dir.file("notes.tex"), std::string_view("\\section{Notes}\n"));
    struct case_t {
        std::string path;
        int32_t error;
        std::string failed_path;
    };
    const std::vector<case_t> cases = {
        {dir.file("missing"), ENOENT, dir.file("missing")},
        {"", ENOENT, ""},
        {dir.path().string(), EISDIR, dir.path().string()},
        {dir.file("notes.tex"), VPF_ERROR_NOT_A_TABLE, dir.file("notes.tex")},
        {dir.file("EDG"), ENOENT, dir.file("EDX")},
        {table_path, 0, ""},
    };
    test_hooks::reset_show_lines();
    guards::input_off_terminal no_key_wait;
    for (const case_t &c : cases) {
        SCOPED_TRACE(c.path);
        captured_messages messages;
        captured_messages row_messages(row_error_stream);
        table_desc table = vpf_open_table(c.path.c_str(), 1, "rb", nullptr);
        EXPECT_EQ(vpf_open_error(), c.error);
        EXPECT_EQ(std::string(vpf_open_error_path()), c.failed_path);
        close_table(&table);
    }
}

// Where the test runs as root, a child can run as nobody, whom a file's
// mode keeps out; any other user is kept out already.
bool can_run_unprivileged() {
    if (::geteuid() != 0) return true;
    const pid_t child = ::fork();
    if (child == 0) std::_Exit(::setgid(65534) == 0 && ::setuid(65534) == 0 ? 0 : 1);
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The open as nobody where the test runs as root.  Reports through the
// exit status: 0 when it failed with EACCES for the path, 77 when it could
// not be tried.
[[noreturn]] void open_unreadable(const std::string &path) {
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) std::_Exit(77);
    if (::access(path.c_str(), R_OK) == 0) std::_Exit(77);
    table_desc table = vpf_open_table(path.c_str(), 1, "rb", nullptr);
    std::_Exit(
        table.is_open == 0 && vpf_open_error() == EACCES && vpf_open_error_path() == path ? 0 : 1);
}

TEST(OpenTableDeathTest, AnUnreadableTableIsReportedWithTheSystemsReason) {
    if (!can_run_unprivileged()) GTEST_SKIP() << "the open cannot run as an unprivileged user";
    fixture::temp_dir dir;
    const std::string path = dir.file("edg");
    write_variable_table(path, index_path_of(path), {variable_row(1, "a")});
    std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_all |
                                                 std::filesystem::perms::group_exec |
                                                 std::filesystem::perms::others_exec);
    std::filesystem::permissions(path, std::filesystem::perms::none);
    EXPECT_EXIT(open_unreadable(path), ::testing::ExitedWithCode(0),
                "error opening <" + path + ">: Permission denied\n");
}

// What is waiting on standard input when the open begins.
enum class input_kind { file, pipe, terminal };

// Makes standard input of this process one that holds typed.
bool feed_standard_input(input_kind kind, std::string_view typed, const std::string &scratch) {
    int source = -1;
    if (kind == input_kind::file) {
        fixture::write_file(scratch, typed);
        source = ::open(scratch.c_str(), O_RDONLY);
    } else if (kind == input_kind::pipe) {
        int ends[2];
        if (::pipe(ends) != 0) return false;
        const bool written = ::write(ends[1], typed.data(), typed.size()) == ssize_t(typed.size());
        ::close(ends[1]);
        if (!written) return false;
        source = ends[0];
    } else {
        // Left open for the rest of the child's life.
        auto *console = new terminal::pseudo_terminal(typed);
        source = console->ready() ? ::dup(console->terminal_side()) : -1;
    }
    return source >= 0 && ::dup2(source, STDIN_FILENO) == STDIN_FILENO;
}

// In a child: opens path with "ABC" and a line end waiting on standard
// input, then writes to standard error, in brackets, what is left of the
// line for the host to read.
[[noreturn]] void open_then_read_the_line(input_kind kind, const std::string &path,
                                          const char *mode = "rb", char *definition = nullptr) {
    if (!feed_standard_input(kind, "ABC\n", path + ".stdin")) std::_Exit(90);
    table_desc table = vpf_open_table(path.c_str(), 1, mode, definition);
    if (table.is_open != 0 || table.directory != nullptr || table.columns != nullptr)
        std::_Exit(91);
    char line[16] = {};
    if (std::fgets(line, sizeof line, stdin) == nullptr) std::_Exit(92);
    std::fprintf(stderr, "[%s]", line);
    std::_Exit(0);
}

// "hit RETURN" is written whatever standard input is; a character is taken
// only from a terminal, so that a host fed from a file or a pipe keeps all
// of its input.
TEST(OpenTableDeathTest, AMissingIndexTakesACharacterOnlyFromATerminal) {
    fixture::temp_dir dir;
    const std::string path = dir.file("edg");
    fixture::write_file(path, fixture::table_start(variable_header).data());
    const struct {
        const char *what;
        input_kind kind;
        const char *left;
    } cases[] = {
        {"a file", input_kind::file, "ABC"},
        {"a pipe", input_kind::pipe, "ABC"},
        {"a terminal", input_kind::terminal, "BC"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EXIT(open_then_read_the_line(c.kind, path), ::testing::ExitedWithCode(0),
                    "/edx: No such file or directory\nhit RETURN to continue\\.\\.\\.\\[" +
                        std::string(c.left) + "\n\\]$");
    }
}

// A host that owns its standard input turns the wait off: then not even a
// terminal loses a character.
TEST(OpenTableDeathTest, AHostThatTurnsKeyWaitsOffKeepsItsTerminalInput) {
    fixture::temp_dir dir;
    const std::string path = dir.file("edg");
    fixture::write_file(path, fixture::table_start(variable_header).data());
    const auto open_without_waits = [&] {
        wait_for_keys = 0;
        open_then_read_the_line(input_kind::terminal, path);
    };
    EXPECT_EXIT(open_without_waits(), ::testing::ExitedWithCode(0),
                "hit RETURN to continue\\.\\.\\.\\[ABC\n\\]$");
}

TEST(OpenTableDeathTest, IndexThatCannotBeCreatedFailsTheWriteWithoutWaiting) {
    fixture::temp_dir dir;
    const std::string path = dir.file("edg");
    std::filesystem::create_directory(dir.file("edx"));
    EXPECT_EXIT(open_then_read_the_line(input_kind::terminal, path, "wb",
                                        strdup(std::string(variable_header).c_str())),
                ::testing::ExitedWithCode(0), "/edx: Is a directory\n\\[ABC\n\\]$");
}

// ---- fixed-length tables -------------------------------------------------------

// A header text of exactly 60 characters for rows of three integers.
std::string header_of_sixty() {
    std::string header = "L;";
    const std::string columns = ";-;ID=I,1,P,Id,-,-,-,:A=I,1,N,a,-,-,-,:B=I,1,N,b,-,-,-,:;";
    header += std::string(60 - header.size() - columns.size(), 'd') + columns;
    return header;
}

TEST(OpenTable, FixedLengthRowCountsComeFromTheFileLength) {
    const std::string header = header_of_sixty();
    ASSERT_EQ(header.size(), 60u);
    const struct {
        size_t file_length;
        int32_t rows;
    } cases[] = {{160, 8}, {165, 8}, {171, 8}, {172, 9}, {64, 0}, {70, 0}};
    for (const auto &c : cases) {
        fixture::temp_dir dir;
        byte_string bytes = fixture::table_start(header).data();
        bytes.resize(c.file_length, 0);
        fixture::write_file(dir.file("fix"), bytes);
        open_table table(dir.file("fix"));
        ASSERT_EQ(table->is_open, 1);
        EXPECT_EQ(table->header_length, 64);
        EXPECT_EQ(table->record_length, 12);
        EXPECT_EQ(table->index_storage, storage_computed);
        EXPECT_EQ(table->index_file, nullptr);
        EXPECT_EQ(table->row_count, c.rows) << "file length " << c.file_length;
    }
}

// ---- where the index and the rows are held -------------------------------------

std::string table_of_rows(const fixture::temp_dir &dir, int32_t rows) {
    std::vector<byte_string> stored;
    for (int32_t i = 1; i <= rows; ++i) stored.push_back(variable_row(i, "r"));
    std::string path = dir.file("tab");
    write_variable_table(path, dir.file("tax"), stored);
    return path;
}

TEST(OpenTable, IndexIsHeldInMemoryOnlyBelow65536BytesAndHalfTheFreeMemory) {
    fixture::temp_dir dir;
    const int64_t size_8190 = 8 * 8190 + 10;  // 65530 bytes
    const std::string rows_8190 = table_of_rows(dir, 8190);
    fixture::temp_dir other;
    const std::string rows_8191 = table_of_rows(other, 8191);
    const struct {
        const std::string &path;
        int64_t free_memory;
        bool resident;
    } cases[] = {
        {rows_8190, 2 * size_8190 + 2, true},
        {rows_8190, 2 * size_8190 + 1, false},
        {rows_8190, 0, false},
        {rows_8191, INT32_MAX, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.free_memory) + " bytes free for " + c.path);
        free_memory_as figure(c.free_memory);
        open_table table(c.path);
        ASSERT_EQ(table->is_open, 1);
        EXPECT_EQ(table->index_storage, c.resident ? storage_resident : storage_file);
        EXPECT_EQ(table->index_file == nullptr, c.resident);
        EXPECT_EQ(table->index_entries != nullptr, c.resident);
        EXPECT_EQ(first_id(*table), 1);
    }
}

TEST(OpenTable, RowsAreHeldInMemoryOnRequestWhenTheyFitTheSmallerLimit) {
    fixture::temp_dir dir;
    const std::string path = table_of_rows(dir, 50);
    const int64_t file_length = int64_t(std::filesystem::file_size(path));
    const int64_t need = int64_t{4} * 50 * 2 + file_length;
    fixture::temp_dir big_dir;
    const std::string big = table_of_rows(big_dir, 7000);  // its file alone passes 65536
    const struct {
        const std::string &path;
        int16_t request;
        int64_t free_memory;
        bool resident;
    } cases[] = {
        {path, 0, need + 1, true},   {path, 2, need + 1, true},  {path, 0, need, false},
        {path, 1, INT32_MAX, false}, {big, 0, INT32_MAX, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE("request " + std::to_string(c.request) + ", " + std::to_string(c.free_memory) +
                     " bytes free");
        free_memory_as figure(c.free_memory);
        open_table table(c.path, c.request);
        ASSERT_EQ(table->is_open, 1);
        EXPECT_EQ(table->row_storage, c.resident ? storage_resident : storage_file);
        EXPECT_EQ(table->table_file == nullptr, c.resident);
        EXPECT_EQ(first_id(*table), 1);
    }
}

TEST(OpenTable, BadRowCountInTheIndexLeavesAnEmptyTable) {
    fixture::temp_dir dir;
    const std::string path = dir.file("tab");
    write_variable_table(path, dir.file("tax"), {variable_row(1, "a")});
    byte_string index = fixture::read_file(dir.file("tax"));
    index[3] = 0x80;  // row count below 0
    fixture::write_file(dir.file("tax"), index);
    captured_messages messages;
    open_table table(path, 0);
    ASSERT_EQ(table->is_open, 1);
    EXPECT_EQ(table->row_count, 0);
    EXPECT_NE(messages.text().find("bad row count"), std::string::npos) << messages.text();
    EXPECT_EQ(fetch_row(1, *table), nullptr);
}

// A file whose header is rejected is not a table: the open fails after
// the header's messages and one line that names the file, and no index is
// looked for - not even in a file whose name ends in 'x', which would be
// its own index, nor in an index given in place of its table.
TEST(OpenTable, FilesThatAreNotTablesFailToOpenWithoutLookingForAnIndex) {
    fixture::temp_dir dir;
    const std::string bad_file = "\nparse_data_def: Bad VPF file.\n";
    const std::string no_id =
        "\nparse_data_def: No 'ID' in header definition.\n\t\tPlease fix input text header "
        "file.\n";
    write_variable_table(dir.file("tab"), dir.file("tax"), {variable_row(1, "a")},
                         "L;desc;-;id=I,1,P,Id,-,-,-,:;");
    const struct {
        const char *name;
        const char *content;  // nullptr for the table and index written above
        std::string messages;
    } cases[] = {
        {"README.md", "# vpftable\n\nA C/C++ library that reads and writes VPF tables.\n",
         bad_file},
        {"notes.tex", "\\documentclass{article}\n\\begin{document}\n", bad_file},
        {"empty", "", bad_file},
        {"tax", nullptr, ""},  // read as a header of one byte: no columns
        {"tab", nullptr, no_id},
    };
    guards::input_off_terminal no_key_wait;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file(c.name);
        if (c.content != nullptr) fixture::write_file(path, std::string_view(c.content));
        captured_messages messages;
        captured_messages row_messages(row_error_stream);
        table_desc table = vpf_open_table(path.c_str(), 0, "rb", nullptr);
        expect_not_open(table);
        EXPECT_EQ(messages.text(),
                  c.messages + "\nvpf_open_table: <" + path + "> is not a VPF table\n");
        EXPECT_EQ(row_messages.text(), "");
        EXPECT_EQ(vpf_open_error(), VPF_ERROR_NOT_A_TABLE);
        EXPECT_EQ(std::string(vpf_open_error_path()), path);
    }
}

// ---- the index file's name ---------------------------------------------------------

// The index letter takes the case of the character it replaces; a table
// being read whose index is not there under that name has it looked for
// under the other case.
TEST(OpenTable, IndexNamesTakeTheCaseOfTheLetterTheyReplace) {
    const struct {
        const char *table;
        const char *index;     // as stored beside it; nullptr for none
        const char *reported;  // the index named when the open fails
    } cases[] = {
        {"edg", "edx", nullptr}, {"EDG", "EDX", nullptr}, {"EDG", "EDx", nullptr},
        {"edg", "edX", nullptr}, {"Edg", "Edx", nullptr}, {"ED1", "EDx", nullptr},
        {"ED1", "EDX", nullptr}, {"EDG", nullptr, "EDX"}, {"edg", nullptr, "edx"},
        {"ED1", nullptr, "EDx"},
    };
    guards::input_off_terminal no_key_wait;
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.table) + " beside " + (c.index ? c.index : "no index"));
        fixture::temp_dir dir;
        const std::string path = dir.file(c.table);
        write_variable_table(path, dir.file(c.index ? c.index : "unused"), {variable_row(6, "f")});
        captured_messages row_messages(row_error_stream);
        open_table table(path);
        if (c.index != nullptr) {
            ASSERT_EQ(table->is_open, 1);
            EXPECT_EQ(first_id(*table), 6);
            EXPECT_EQ(row_messages.text(), "");
        } else {
            EXPECT_EQ(table->is_open, 0);
            EXPECT_EQ(std::string(vpf_open_error_path()), dir.file(c.reported));
            EXPECT_EQ(row_messages.text(), dir.file(c.reported) +
                                               ": No such file or directory\nhit RETURN to "
                                               "continue...");
        }
    }
}

// Either case of the letter found first by the rule: the index of its own
// case wins over the other.
TEST(OpenTable, AnIndexOfTheTablesOwnCaseIsTakenBeforeTheOther) {
    fixture::temp_dir dir;
    write_variable_table(dir.file("EDG"), dir.file("EDx"),
                         {variable_row(1, "a"), variable_row(2, "b")});
    write_variable_table(dir.file("EDG"), dir.file("EDX"), {variable_row(3, "c")});
    open_table table(dir.file("EDG"));
    ASSERT_EQ(table->is_open, 1);
    EXPECT_EQ(table->row_count, 1);
    EXPECT_EQ(first_id(*table), 3);
}

TEST(OpenTable, ATableWrittenUnderAnUpperCaseNameGetsAnUpperCaseIndex) {
    const struct {
        const char *table;
        const char *index;
    } cases[] = {{"EDG", "EDX"}, {"edg", "edx"}, {"ED1", "EDx"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.table);
        fixture::temp_dir dir;
        const std::string path = dir.file(c.table);
        table_desc table =
            vpf_open_table(path.c_str(), 1, "wb", strdup(std::string(variable_header).c_str()));
        ASSERT_EQ(table.is_open, 1);
        table_row row = new_row(table);
        const int32_t id = 9;
        store_field(0, row, table, &id, 1);
        store_field(1, row, table, "nine", 4);
        EXPECT_EQ(write_next_row(row, &table), 0);
        release_row(row, table);
        close_table(&table);
        std::vector<std::string> names;
        for (const auto &entry : std::filesystem::directory_iterator(dir.path()))
            names.push_back(entry.path().filename().string());
        std::vector<std::string> expected = {c.index, c.table};
        std::sort(names.begin(), names.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(names, expected);
        open_table again(path);
        ASSERT_EQ(again->is_open, 1);
        EXPECT_EQ(first_id(*again), 9);
    }
}

// ---- writing ---------------------------------------------------------------------

char *owned_text(std::string_view text) {
    char *copy = static_cast<char *>(std::malloc(text.size() + 1));
    std::memcpy(copy, text.data(), text.size());
    copy[text.size()] = '\0';
    return copy;
}

int32_t word_at(const byte_string &bytes, size_t at, bool msb) {
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i) {
        const unsigned char byte = bytes.at(at + i);
        value |= uint32_t(byte) << (msb ? 8 * (3 - i) : 8 * i);
    }
    return int32_t(value);
}

class OpenForWriting : public ::testing::TestWithParam<bool> {};

TEST_P(OpenForWriting, HeaderAndIndexHeaderAreWrittenInTheTablesOrderAndRowsReadBack) {
    const bool msb = GetParam();
    const std::string definition =
        std::string(msb ? "M" : "L") + std::string(variable_header.substr(1));
    fixture::temp_dir dir;
    const std::string path = dir.file("new");
    // A table of the other byte order, to be used while this one is open.
    fixture::temp_dir other;
    const std::string other_definition =
        std::string(msb ? "L" : "M") + std::string(variable_header.substr(1));
    write_variable_table(other.file("tab"), other.file("tax"), {variable_row(1, "a", !msb)},
                         other_definition, !msb);

    table_desc table = vpf_open_table(path.c_str(), 1, "wb", owned_text(definition));
    ASSERT_EQ(table.is_open, 1);
    EXPECT_EQ(table.open_mode, mode_write);
    EXPECT_EQ(table.definition_text, nullptr);
    EXPECT_EQ(table.row_count, 0);
    EXPECT_EQ(table.header_length, int32_t(definition.size()));
    EXPECT_EQ(table.index_storage, storage_file);
    std::fflush(table.table_file);
    std::fflush(table.index_file);
    const byte_string expected_header = fixture::table_start(definition, msb).data();
    EXPECT_EQ(fixture::read_file(path), expected_header);
    EXPECT_EQ(fixture::read_file(dir.file("nex")),
              fixture::bytes(msb).i32(0).i32(int32_t(definition.size())).data());

    for (int32_t id : {11, 22}) {
        table_row row = new_row(table);
        ASSERT_EQ(store_field(0, row, table, &id, 1), 0);
        ASSERT_EQ(store_field(1, row, table, "abc", 3), 0);
        ASSERT_EQ(write_next_row(row, &table), 0);
        release_row(row, table);
    }
    {
        open_table in_between(other.file("tab"));
        EXPECT_EQ(first_id(*in_between), 1);
        EXPECT_EQ(byte_swap_active, int16_t(!msb));
    }
    close_table(&table);
    EXPECT_EQ(table.is_open, 0);
    EXPECT_EQ(table.column_count, 0);
    close_table(&table);  // the second close has nothing left to do

    const byte_string index = fixture::read_file(dir.file("nex"));
    ASSERT_EQ(index.size(), 24u);
    EXPECT_EQ(word_at(index, 0, msb), 2);
    EXPECT_EQ(word_at(index, 4, msb), int32_t(definition.size()));

    open_table again(path);
    ASSERT_EQ(again->is_open, 1);
    EXPECT_EQ(again->msb_first, msb ? 1 : 0);
    ASSERT_EQ(again->row_count, 2);
    table_row second = fetch_row(2, *again);
    ASSERT_NE(second, nullptr);
    int32_t id;
    std::memcpy(&id, second[0].data, sizeof id);
    EXPECT_EQ(id, 22);
    EXPECT_STREQ(static_cast<const char *>(second[1].data), "abc");
    release_row(second, *again);
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, OpenForWriting, ::testing::Bool(),
                         [](const auto &info) { return info.param ? "Msb" : "Lsb"; });

TEST(OpenTable, FixedLengthTableOpenedForWritingHasNoIndexFile) {
    fixture::temp_dir dir;
    const std::string path = dir.file("fit");
    table_desc table =
        vpf_open_table(path.c_str(), 0, "wb", owned_text("L;f;-;ID=I,1,P,Id,-,-,-,:;"));
    ASSERT_EQ(table.is_open, 1);
    EXPECT_EQ(table.record_length, 4);
    EXPECT_EQ(table.index_storage, storage_computed);
    EXPECT_EQ(table.row_storage, storage_file);
    close_table(&table);
    EXPECT_FALSE(std::filesystem::exists(index_path_of(path)));
}

TEST(OpenTable, WritingWithoutADefinitionFails) {
    fixture::temp_dir dir;
    captured_messages messages;
    table_desc table = vpf_open_table(dir.file("new").c_str(), 1, "wb", nullptr);
    expect_not_open(table);
    EXPECT_EQ(messages.text(),
              "\nvpf_open_table: error opening <" + dir.file("new") + ">: Invalid argument\n");
    EXPECT_EQ(vpf_open_error(), EINVAL);
    EXPECT_FALSE(std::filesystem::exists(dir.file("new")));
}

// ---- is_table_file -----------------------------------------------------------------

TEST(IsTableFile, LooksForTheSemicolonWhereTheLengthWordInItsOwnOrderPoints) {
    const std::string text = "L;d;-;ID=I,1,P,Id,-,-,-,:;";
    const std::string msb_text = "M" + text.substr(1);
    const struct {
        const char *what;
        byte_string bytes;
        int32_t result;
    } cases[] = {
        {"least significant first", fixture::table_start(text).i32(5).data(), 1},
        {"most significant first", fixture::table_start(msb_text, true).i32(5).data(), 1},
        {"lower-case letter", fixture::table_start("m" + text.substr(1), true).data(), 1},
        {"no semicolon there", fixture::table_start(text.substr(0, text.size() - 1) + ":").data(),
         0},
        {"length past the end", fixture::bytes().i32(400).text(text).data(), 0},
        {"length 0", fixture::bytes().i32(0).text(text).data(), 0},
        {"negative length", fixture::bytes().i32(-3).text(text).data(), 0},
        {"two bytes", byte_string{1, 2}, 0},
        {"empty", byte_string{}, 0},
    };
    fixture::temp_dir dir;
    for (const auto &c : cases) {
        fixture::write_file(dir.file("t"), c.bytes);
        for (int16_t flag : {int16_t(0), int16_t(1)}) {
            byte_swap_active = flag;
            EXPECT_EQ(is_table_file(dir.file("t").c_str()), c.result)
                << c.what << ", byte_swap_active " << flag;
            EXPECT_EQ(byte_swap_active, flag);
        }
    }
    byte_swap_active = 0;
    EXPECT_EQ(is_table_file(dir.file("missing").c_str()), 0);
}

}  // namespace
