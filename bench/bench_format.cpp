// The dump programs' number conversions: "%ld" of the ids and "%f" of the
// coordinates, against snprintf for scale; the shortest form of floats
// against std::to_chars, which gives the same characters.
#include <benchmark/benchmark.h>

#include <bit>
#include <charconv>
#include <cstdio>
#include <random>
#include <vector>

#include "dump/number_format.h"
#include "dump/shortest_number.h"

namespace {

constexpr size_t value_count = 4096;

// Ids as tables hold them: row numbers, most below a million.
std::vector<int32_t> some_ids() {
    std::mt19937 random(7);
    std::vector<int32_t> ids(value_count);
    for (int32_t &id : ids) id = int32_t(random() % 1000000);
    return ids;
}

// Coordinates in degrees, the common case; or any finite float bit pattern,
// which sends many through the large-magnitude paths.
std::vector<float> some_floats(bool any_bits) {
    std::mt19937 random(11);
    std::uniform_real_distribution<float> degrees(-180.0f, 180.0f);
    std::vector<float> values(value_count);
    for (float &value : values) {
        if (!any_bits) {
            value = degrees(random);
            continue;
        }
        do value = std::bit_cast<float>(uint32_t(random()));
        while (value != value);
    }
    return values;
}

void format_long_ids(benchmark::State &state) {
    const std::vector<int32_t> ids = some_ids();
    char out[dump::long_room + 1];
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(dump::format_long(out, ids[i]));
        benchmark::ClobberMemory();
        i = (i + 1) % value_count;
    }
    state.SetItemsProcessed(state.iterations());
}

void format_fixed_values(benchmark::State &state) {
    const std::vector<float> values = some_floats(state.range(0) != 0);
    char out[dump::fixed_room];
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(dump::format_fixed(out, values[i]));
        benchmark::ClobberMemory();
        i = (i + 1) % value_count;
    }
    state.SetItemsProcessed(state.iterations());
}

void snprintf_fixed_values(benchmark::State &state) {
    const std::vector<float> values = some_floats(state.range(0) != 0);
    char out[64];
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(std::snprintf(out, sizeof out, "%f", double(values[i])));
        i = (i + 1) % value_count;
    }
    state.SetItemsProcessed(state.iterations());
}

void format_shortest_values(benchmark::State &state) {
    const std::vector<float> values = some_floats(state.range(0) != 0);
    char out[dump::shortest_room];
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(dump::format_shortest(out, values[i]));
        benchmark::ClobberMemory();
        i = (i + 1) % value_count;
    }
    state.SetItemsProcessed(state.iterations());
}

void to_chars_shortest_values(benchmark::State &state) {
    const std::vector<float> values = some_floats(state.range(0) != 0);
    char out[64];
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(std::to_chars(out, out + sizeof out, values[i]).ptr);
        benchmark::ClobberMemory();
        i = (i + 1) % value_count;
    }
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(format_long_ids);
BENCHMARK(format_fixed_values)->Arg(0)->Arg(1)->ArgName("any_bits");
BENCHMARK(snprintf_fixed_values)->Arg(0)->Arg(1)->ArgName("any_bits");
BENCHMARK(format_shortest_values)->Arg(0)->Arg(1)->ArgName("any_bits");
BENCHMARK(to_chars_shortest_values)->Arg(0)->Arg(1)->ArgName("any_bits");
