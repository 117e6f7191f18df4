// Compares the dump library's shortest form of floats with std::to_chars on
// every finite float bit pattern, both signs, subnormals and zeros
// included, and prints the number of differences; exit status 1 if any.
// NaN and the infinities are the callers' to write.
//   build/bench/bench/shortest_check [THREADS]
#include <algorithm>
#include <atomic>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "dump/number_text.h"

int main(int argc, char **argv) {
    const unsigned threads =
        argc > 1 ? unsigned(std::atoi(argv[1])) : std::max(1u, std::thread::hardware_concurrency());
    std::atomic<uint64_t> differences{0};
    std::atomic<uint64_t> compared{0};
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            uint64_t found = 0;
            uint64_t seen = 0;
            for (uint64_t bits = t; bits < (uint64_t(1) << 32); bits += threads) {
                if ((uint32_t(bits) & 0x7F800000u) == 0x7F800000u) continue;
                const float value = std::bit_cast<float>(uint32_t(bits));
                char ours[dump::number_room];
                char theirs[64];
                const char *our_end = dump::put_plain_number(ours, value);
                const char *their_end = std::to_chars(theirs, theirs + sizeof theirs, value).ptr;
                ++seen;
                if (our_end - ours == their_end - theirs &&
                    std::memcmp(ours, theirs, size_t(our_end - ours)) == 0)
                    continue;
                if (found++ < 5)
                    std::printf("%08x: %.*s, std::to_chars %.*s\n", unsigned(bits),
                                int(our_end - ours), ours, int(their_end - theirs), theirs);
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
