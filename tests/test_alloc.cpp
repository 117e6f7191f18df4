// The three modules' alloc_or_exit, and the platform's memory and
// program-end services they stand on.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <malloc.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "internal.h"
#include "platform.h"

namespace {

namespace platform = vpf::platform;
using ::testing::ExitedWithCode;

// A death test sees only the child's standard error, and these reports go
// to standard output: the child puts its standard output where its standard
// error went and drops its own standard error, so that only what reaches
// standard output is matched.  Standard input comes from /dev/null, so that
// the key wait never holds the child on a terminal.
void only_stdout_is_seen() {
    std::fflush(stdout);
    ::dup2(STDERR_FILENO, STDOUT_FILENO);
    const int null_device = ::open("/dev/null", O_RDWR);
    ::dup2(null_device, STDIN_FILENO);
    ::dup2(null_device, STDERR_FILENO);
    ::close(null_device);
}

using allocator = void *(*)(int32_t);

struct module_case {
    const char *name;
    allocator alloc;
};
const module_case modules[] = {
    {"vpfwrite", vpf::write_module::alloc_or_exit},
    {"vpftable", vpf::table_module::alloc_or_exit},
    {"vpfread", vpf::read_module::alloc_or_exit},
};

class Alloc : public ::testing::Test {
protected:
    void TearDown() override {
        platform::testing::fail_allocation(0);
        platform::testing::set_free_memory(-1);
    }
};

// The whole report, anchored at both ends: vpftable's ends without a line end.
TEST_F(Alloc, exhaustion_reports_the_module_size_and_free_memory_and_exits_with_1) {
    const struct {
        allocator alloc;
        int32_t size;
        int64_t free_bytes;
        const char *report;
    } cases[] = {
        {vpf::write_module::alloc_or_exit, 0, 123456, "^out of memory in vpfwrite  0  123456\n$"},
        {vpf::table_module::alloc_or_exit, 0, 77, "^out of memory in vpftable   0 \\(77\\) $"},
        {vpf::read_module::alloc_or_exit, 0, 0, "^out of memory in vpfread  0  0\n$"},
        {vpf::write_module::alloc_or_exit, 4096, 5000000000,
         "^out of memory in vpfwrite  4096  2147483647\n$"},
        {vpf::table_module::alloc_or_exit, 65536, 1,
         "^out of memory in vpftable   65536 \\(1\\) $"},
        {vpf::read_module::alloc_or_exit, -1, 99, "^out of memory in vpfread  -1  99\n$"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.report);
        EXPECT_EXIT(
            {
                only_stdout_is_seen();
                platform::testing::set_free_memory(c.free_bytes);
                if (c.size > 0) platform::testing::fail_allocation(1);
                c.alloc(c.size);
            },
            ExitedWithCode(1), c.report);
    }
}

// What the program wrote before running out comes out first: the report does
// not jump the queue, and the exit flushes it.
TEST_F(Alloc, the_report_follows_earlier_output) {
    EXPECT_EXIT(
        {
            only_stdout_is_seen();
            std::printf("row 1\n");
            platform::testing::set_free_memory(10);
            vpf::table_module::alloc_or_exit(0);
        },
        ExitedWithCode(1), "^row 1\nout of memory in vpftable   0 \\(10\\) $");
}

TEST_F(Alloc, a_large_request_is_served_in_one_block) {
    for (const module_case &m : modules) {
        for (int32_t size : {65536, 65537, 1 << 24}) {
            SCOPED_TRACE(std::string(m.name) + " " + std::to_string(size));
            auto *block = static_cast<unsigned char *>(m.alloc(size));
            ASSERT_NE(block, nullptr);
            ASSERT_GE(malloc_usable_size(block), size_t(size));
            std::memset(block, 0xA5, size_t(size));
            EXPECT_EQ(block[size - 1], 0xA5);
            std::free(block);
        }
    }
}

TEST_F(Alloc, the_seam_fails_the_nth_allocation_and_no_other) {
    platform::testing::fail_allocation(3);
    void *first = platform::allocate(8);
    void *second = vpf::read_module::alloc_or_exit(8);
    void *grown = platform::reallocate(first, 64);
    void *fourth = platform::allocate(8);
    EXPECT_NE(first, nullptr);
    EXPECT_NE(second, nullptr);
    EXPECT_EQ(grown, nullptr);  // the refused resize leaves first as it was
    EXPECT_NE(fourth, nullptr);
    EXPECT_EQ(platform::testing::allocations_made(), 4);
    std::free(first);
    std::free(second);
    std::free(fourth);
}

TEST_F(Alloc, a_sticky_seam_fails_every_allocation_from_the_nth) {
    platform::testing::fail_allocation(2, true);
    void *first = platform::allocate(8);
    EXPECT_NE(first, nullptr);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(platform::allocate(8), nullptr);
    std::free(first);

    platform::testing::fail_allocation(0);
    void *after = platform::allocate(8);
    EXPECT_NE(after, nullptr);
    std::free(after);
}

TEST_F(Alloc, the_seam_reaches_the_module_allocators) {
    EXPECT_EXIT(
        {
            only_stdout_is_seen();
            platform::testing::set_free_memory(5);
            platform::testing::fail_allocation(2);
            std::free(vpf::write_module::alloc_or_exit(16));
            vpf::write_module::alloc_or_exit(32);
        },
        ExitedWithCode(1), "^out of memory in vpfwrite  32  5\n$");
}

TEST_F(Alloc, requests_of_zero_bytes_or_less_yield_no_block) {
    EXPECT_EQ(platform::allocate(0), nullptr);
    EXPECT_EQ(platform::allocate(-8), nullptr);
    void *block = platform::allocate(8);
    EXPECT_EQ(platform::reallocate(block, 0), nullptr);
    std::free(block);
}

TEST_F(Alloc, free_memory_is_clamped_to_32_bits) {
    const struct {
        int64_t bytes;
        int32_t reported;
    } cases[] = {
        {0, 0},
        {1234, 1234},
        {INT32_MAX, INT32_MAX},
        {int64_t(INT32_MAX) + 1, INT32_MAX},
        {int64_t(1) << 40, INT32_MAX},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.bytes);
        platform::testing::set_free_memory(c.bytes);
        EXPECT_EQ(platform::free_memory(), c.reported);
    }
    platform::testing::set_free_memory(-1);
    EXPECT_GT(platform::free_memory(), 0);
}

TEST(ProgramEnd, abnormal_termination_says_so_and_exits_with_3) {
    EXPECT_EXIT(platform::abnormal_termination(), ExitedWithCode(3),
                "^Abnormal program termination\n$");
}

TEST(ProgramEnd, a_normal_exit_flushes_what_is_pending) {
    EXPECT_EXIT(
        {
            only_stdout_is_seen();
            std::printf("pending");
            platform::exit_program(4);
        },
        ExitedWithCode(4), "^pending$");
}

}  // namespace
