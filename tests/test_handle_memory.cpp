// Memory that runs out at each allocation in turn, and from each one on,
// while a table is opened, walked and closed, and while one is written
// and closed, through the handle: every call answers VPFH_NO_MEMORY or
// succeeds, what succeeds is right, the handle closes, and nothing leaks
// (checked under AddressSanitizer, in one child process for all runs).
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "every_type_table.h"
#include "fixture.h"
#include "platform.h"
#include "sanitizer_build.h"
#include "vpfhandle.h"

#ifdef VPF_TESTS_SANITIZED
#include <sanitizer/lsan_interface.h>
#endif

namespace {

namespace seam = vpf::platform::testing;

constexpr int32_t rows = 5;

// A status a call may answer while memory runs out.
bool ok_or_no_memory(vpfh_status status) { return status == VPFH_OK || status == VPFH_NO_MEMORY; }

// Opens, walks every field of every row by the cursor, reads a row by
// number, closes.  False when a call failed for another reason than
// memory, or a row read is wrong; *short_of_memory when one did.
bool walk(const std::string &path, bool *short_of_memory) {
    vpfh_table *t = nullptr;
    const vpfh_status opened = vpfh_open(path.c_str(), &t);
    bool good = ok_or_no_memory(opened) && (t != nullptr || opened == VPFH_NO_MEMORY);
    *short_of_memory = opened == VPFH_NO_MEMORY;
    if (opened == VPFH_OK) {
        const vpfh_row *row = nullptr;
        int32_t n = 0;
        for (vpfh_status s; (s = vpfh_next(t, &row)) != VPFH_END;) {
            ++n;
            good = good && ok_or_no_memory(s);
            if (s == VPFH_NO_MEMORY) {
                *short_of_memory = true;
                continue;
            }
            good = good && vpfh_ints(row, 0)[0] == n && vpfh_count(row, 14) == n;
            for (int32_t col = 0; col < vpfh_column_count(t); ++col) {
                int32_t length = 0;
                vpfh_text(row, col, &length);
                every_type::touch(vpfh_elements(row, col), 0);
            }
        }
        good = good && n == rows;
        const vpfh_status at = vpfh_row_at(t, 2, &row);
        *short_of_memory = *short_of_memory || at == VPFH_NO_MEMORY;
        good = good && ok_or_no_memory(at) && (at != VPFH_OK || vpfh_ints(row, 0)[0] == 2);
    }
    return vpfh_close(t) == VPFH_OK && good;
}

// Writes rows of every kind of value, closes.
bool write(const std::string &path, bool *short_of_memory) {
    vpfh_table *t = nullptr;
    const vpfh_status created = vpfh_create(
        path.c_str(), "M;w;-;ID=I,1,P,-,:T=T,*,N,-,:C=C,*,N,-,:K=K,*,N,-,:F=T,4,N,-,:;", &t);
    bool good = ok_or_no_memory(created);
    *short_of_memory = created == VPFH_NO_MEMORY;
    for (int32_t n = 1; created == VPFH_OK && n <= rows; ++n) {
        const std::string text(size_t(n) * 40, 't');
        const std::vector<vpfh_coord2f> points(size_t(n) * 50, vpfh_coord2f{1, 2});
        const std::vector<vpfh_key> keys(size_t(n) * 7, vpfh_key{n, 0, 0, 0});
        const vpfh_status each[] = {
            vpfh_set(t, 0, &n, 1),
            vpfh_set_text(t, 1, text.data(), int32_t(text.size())),
            vpfh_set(t, 2, points.data(), int32_t(points.size())),
            vpfh_set(t, 3, keys.data(), int32_t(keys.size())),
            vpfh_set_text(t, 4, "ab", 2),
            vpfh_write_row(t),
        };
        for (const vpfh_status s : each) {
            good = good && ok_or_no_memory(s);
            *short_of_memory = *short_of_memory || s == VPFH_NO_MEMORY;
        }
    }
    return vpfh_close(t) == VPFH_OK && good;
}

struct scenario {
    const char *name;
    std::function<bool(bool *)> run;
};

// Every allocation of each scenario refused in turn, alone and from there
// on; exit status 0 when every run behaved, else 1, or 3 for a leak.
[[noreturn]] void refuse_each(const std::vector<scenario> &scenarios) {
    bool all_good = true;
    for (const scenario &s : scenarios) {
        bool short_of_memory = false;
        seam::fail_allocation(0);
        if (!s.run(&short_of_memory) || short_of_memory) all_good = false;
        const long total = seam::allocations_made();
        if (total < 3) all_good = false;
        for (long n = 1; n <= total + 1; ++n) {
            for (bool sticky : {false, true}) {
                seam::fail_allocation(n, sticky);
                const bool good = s.run(&short_of_memory);
                seam::fail_allocation(0);
                if (!good || short_of_memory != (n <= total)) {
                    std::fprintf(stderr, "%s: allocation %ld of %ld refused%s: %s\n", s.name, n,
                                 total, sticky ? " and all after" : "",
                                 good ? "no VPFH_NO_MEMORY" : "a wrong answer");
                    all_good = false;
                }
            }
        }
    }
#ifdef VPF_TESTS_SANITIZED
    if (__lsan_do_recoverable_leak_check() != 0) std::_Exit(3);
#endif
    std::_Exit(all_good ? 0 : 1);
}

TEST(HandleMemory, EveryAllocationOfOpenWalkWriteAndCloseRefusedInTurn) {
    fixture::temp_dir dir;
    std::vector<std::string> tables;
    for (bool msb_first : {false, true}) {
        const every_type::files files = every_type::make(rows, msb_first);
        tables.push_back(dir.file(msb_first ? "msb" : "lsb"));
        fixture::write_file(tables.back(), files.table);
        std::string index = tables.back();
        index.back() = 'x';
        fixture::write_file(index, files.index);
    }
    const std::string written = dir.file("out");
    const std::vector<scenario> scenarios = {
        {"walk lsb", [&](bool *s) { return walk(tables[0], s); }},
        {"walk msb", [&](bool *s) { return walk(tables[1], s); }},
        {"write", [&](bool *s) { return write(written, s); }},
    };
    EXPECT_EXIT(refuse_each(scenarios), ::testing::ExitedWithCode(0), "");
}

}  // namespace
