// Compares the numbers library's "%f" conversion with snprintf on every
// one of the 2^32 float bit patterns, or on every STEP-th, split over
// threads.  All of them take about 6 minutes on 15 cores, snprintf being
// the slow side; .ci/run checks every 17th (an odd step reaches every
// exponent, both signs and mantissas all over), about 20 seconds:
//
//     build/bench/bench/check_fixed_format [THREADS [STEP]]
//
// Prints the number of differences and the first few; exit status 1 when
// there is any.
#include <atomic>
#include <bit>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "numbers/numbers.h"

namespace {

constexpr uint64_t pattern_count = uint64_t(1) << 32;
constexpr uint64_t slice = uint64_t(1) << 20;

uint64_t step = 1;
std::atomic<uint64_t> next_slice{0};
std::atomic<uint64_t> differences{0};
std::mutex report_lock;

void report(uint32_t bits, const char *ours, size_t ours_length, const char *theirs) {
    const std::lock_guard<std::mutex> hold(report_lock);
    std::printf("0x%08x: %.*s != %s\n", bits, int(ours_length), ours, theirs);
}

void check_slices() {
    char ours[numbers::printf_fixed_room + 1];
    char theirs[64];
    for (;;) {
        const uint64_t first = next_slice.fetch_add(slice);
        if (first >= pattern_count) return;
        // The multiples of step in the slice.
        for (uint64_t bits = (first + step - 1) / step * step; bits < first + slice; bits += step) {
            const float value = std::bit_cast<float>(uint32_t(bits));
            const size_t length = size_t(numbers::put_printf_fixed(ours, value) - ours);
            const int expected = std::snprintf(theirs, sizeof theirs, "%f", double(value));
            if (size_t(expected) == length && std::memcmp(ours, theirs, length) == 0) continue;
            if (differences.fetch_add(1) < 10) report(uint32_t(bits), ours, length, theirs);
        }
    }
}

}  // namespace

int main(int argc, char **argv) {
    unsigned threads = std::thread::hardware_concurrency();
    if (argc > 1) threads = unsigned(std::strtoul(argv[1], nullptr, 10));
    if (threads == 0) threads = 1;
    if (argc > 2) step = std::strtoull(argv[2], nullptr, 10);
    if (step == 0) step = 1;
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> workers;
    for (unsigned i = 0; i < threads; ++i) workers.emplace_back(check_slices);
    for (std::thread &worker : workers) worker.join();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    const uint64_t checked = (pattern_count + step - 1) / step;
    std::printf(
        "\"%%f\" on %llu of the 2^32 float patterns (step %llu), %u threads, %.0f s: "
        "%llu differences\n",
        static_cast<unsigned long long>(checked), static_cast<unsigned long long>(step), threads,
        took.count(), static_cast<unsigned long long>(differences.load()));
    return differences.load() == 0 ? 0 : 1;
}
