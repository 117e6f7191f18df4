// vpfexport as a user runs it, where a file system fills up: the run
// fails with status 1 and leaves no half file, the old output as it was.
// (Its output itself is read back by tests/export/check_vpfexport.py.)
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "fixture.h"
#include "program_runner.h"
#include "small_tmpfs.h"

namespace {

namespace fs = std::filesystem;

const std::string sample_db = std::string(VPF_SOURCE_DIR) + "/samples/db";

// Every regular file below dir.
std::vector<fs::path> files_below(const fs::path &dir) {
    std::vector<fs::path> found;
    for (const fs::directory_entry &entry : fs::recursive_directory_iterator(dir))
        if (entry.is_regular_file()) found.push_back(entry.path());
    return found;
}

bool ends_with(const std::string &text, const std::string &end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

struct full_case {
    const char *name;
    const char *size;  // the tmpfs's
    std::vector<std::string> args;
    std::string old_file;      // below the tmpfs, there before the run
    std::string complete_end;  // how a file written whole ends
};

TEST(VpfExport, AFileSystemThatFillsUpFailsTheRunAndLeavesNoHalfFile) {
    const std::vector<full_case> cases = {
        {"lines", "4k", {"--format", "geojsonseq", "-o", "out.jsonl"}, "out.jsonl", "\n"},
        {"collections", "16k", {"-o", "out"}, "out/REGION/hydro/LAKEA.geojson", "]}\n"},
        {"geopackage", "64k", {"--format", "gpkg", "-o", "out.gpkg"}, "out.gpkg", ""},
    };
    for (const full_case &c : cases) {
        SCOPED_TRACE(c.name);
        fixture::temp_dir dir;
        const fs::path root = dir.path();
        const int status = small_tmpfs::run_in(root.string(), c.size, [&] {
            fs::create_directories((root / c.old_file).parent_path());
            fixture::write_file(root / c.old_file, std::string_view("old\n"));
            std::vector<std::string> args = c.args;
            args.push_back(sample_db);
            const program_runner::run_result run =
                program_runner::run(VPFEXPORT_PATH, args, "", root.string());
            if (run.status != 1) return 10 + std::max(run.status, 0);
            if (run.err.find("vpfexport: ") != 0) return 2;
            for (const fs::path &file : files_below(root)) {
                // The old file as it was, or (below DIR, where a class's
                // file may fit where others do not) another written whole.
                if (program_runner::read_text(file.string()) == "old\n" &&
                    file == root / c.old_file)
                    continue;
                const std::string text = program_runner::read_text(file.string());
                if (c.complete_end.empty() || !ends_with(text, c.complete_end) ||
                    file.extension() != ".geojson")
                    return 4;
            }
            return 0;
        });
        if (status < 0)
            GTEST_SKIP() << "cannot mount a small tmpfs here: " << std::strerror(-status);
        EXPECT_EQ(status, 0);
    }
}

size_t count_of(const std::string &text, const std::string &what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// tabplot --features: a filled path a polygon (the lake's with its hole as
// a second ring, filled even-odd), a group a class named in the legend.
TEST(VpfExport, TabplotDrawsTheFeaturesOfEachClass) {
    const program_runner::run_result run = program_runner::run(
        TABPLOT_PATH, {"--features", "--class", "lakea,roadl,townp", sample_db});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(count_of(run.out, "fill-rule=\"evenodd\""), 1u);
    EXPECT_EQ(count_of(run.out, " Z M"), 1u);  // the island's hole
    for (const char *name : {"REGION/hydro/LAKEA: Lakes", "REGION/trans/ROADL: Roads",
                             "REGION/pop/TOWNP", "overview/PLACES/TOWNP: Towns"})
        EXPECT_NE(run.out.find(name), std::string::npos) << name;
    const program_runner::run_result unknown =
        program_runner::run(TABPLOT_PATH, {"--features", "--class", "nosuch", sample_db});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_NE(unknown.err.find("LAKEA"), std::string::npos) << unknown.err;
}

}  // namespace
