// Compares the numbers library's shortest form of floats with
// std::to_chars on every finite float bit pattern, both signs, subnormals
// and zeros included, alone and from runs of floats split both ways (one
// at a time, and four where the processor has AVX2), and prints the number
// of differences; exit status 1 if any.  .ci/run runs it.
//   build/bench/bench/shortest_check [THREADS]
#include <algorithm>
#include <atomic>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <thread>
#include <vector>

#include "numbers/numbers.h"

// Splits the 2^32 bit patterns among worker threads by arithmetic alone, so no worker waits for
// another or needs a shared cursor. A worker turns a block of consecutive patterns into floats,
// splits the whole block once per available way, then checks each finite value's texts against the
// std::to_chars text. Tallies stay local to the worker and reach the two shared atomics when it
// ends; the totals are read after the joins.
int main(int argc, char **argv) {
    // hardware_concurrency may return 0 when the count is unknown, hence the floor of one.
    const unsigned threads =
        argc > 1 ? unsigned(std::atoi(argv[1])) : std::max(1u, std::thread::hardware_concurrency());
    std::atomic<uint64_t> differences{0};
    std::atomic<uint64_t> compared{0};
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < threads; ++t) {
        // t is captured by value because the loop goes on changing it while the worker runs.
        workers.emplace_back([&, t] {
            uint64_t found = 0;
            uint64_t seen = 0;
            using numbers::detail::float_splits;
            using split_way = void (*)(const void *, int32_t, float_splits &);
            std::vector<split_way> ways = {numbers::detail::split_floats_portable};
            // The vector way joins the list only if the processor can run it.
            if (numbers::detail::has_vector_splits())
                ways.push_back(numbers::detail::split_floats_vector);
            constexpr auto plain = numbers::detail::shortest<numbers::style::plain>;
            constexpr uint64_t run = float_splits::most;
            // With 4 threads, worker 1 takes blocks 1, 5, 9 and so on. The counter is 64 bits wide
            // so that it can pass 2^32 and end the loop instead of wrapping to 0.
            for (uint64_t first = t * run; first < (uint64_t(1) << 32); first += threads * run) {
                const uint64_t count = std::min(run, (uint64_t(1) << 32) - first);
                // Zero-filled because the split functions get the full run even when count is
                // smaller.
                float values[run] = {};
                for (uint64_t i = 0; i < count; ++i)
                    values[i] = std::bit_cast<float>(uint32_t(first + i));
                std::vector<float_splits> splits(ways.size());
                for (size_t w = 0; w < ways.size(); ++w) ways[w](values, int32_t(run), splits[w]);
                for (uint64_t i = 0; i < count; ++i) {
                    const uint64_t bits = first + i;
                    // All exponent bits set means infinity or NaN: 0x7F800000 is skipped,
                    // 0x7F7FFFFF, the largest finite float, is compared.
                    if ((uint32_t(bits) & 0x7F800000u) == 0x7F800000u) continue;
                    const float value = values[i];
                    char ours[numbers::number_room];
                    char theirs[64];
                    const char *our_end = plain(ours, value);
                    const char *their_end =
                        std::to_chars(theirs, theirs + sizeof theirs, value).ptr;
                    const std::string_view expected(theirs, size_t(their_end - theirs));
                    ++seen;
                    bool same = expected == std::string_view(ours, size_t(our_end - ours));
                    for (const float_splits &split : splits) {
                        char from_run[numbers::number_room];
                        const char *end = numbers::detail::put_split_float(from_run, value, split,
                                                                           int32_t(i), plain);
                        same =
                            same && expected == std::string_view(from_run, size_t(end - from_run));
                    }
                    if (same) continue;
                    // A value counts once however many of its forms differ, and each worker prints
                    // only its first five.
                    if (found++ < 5)
                        std::printf("%08x: %.*s, std::to_chars %.*s\n", unsigned(bits),
                                    int(our_end - ours), ours, int(their_end - theirs), theirs);
                }
            }
            differences += found;
            compared += seen;
        });
    }
    for (std::thread &worker : workers) worker.join();
    std::printf("%llu floats compared, %llu differences\n", (unsigned long long)compared.load(),
                (unsigned long long)differences.load());
    return differences == 0 ? 0 : 1;
}
