// The numbers library's conversions: integers (the ids) and "%f" of the
// coordinates, against snprintf for scale; the shortest form of floats
// against std::to_chars, which gives the same characters.
#include <benchmark/benchmark.h>

#include <bit>
#include <charconv>
#include <cstdio>
#include <random>
#include <vector>

#include "numbers/numbers.h"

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

// Converts the values one after another, round and round, by
// convert(value); what it returns is kept from the optimiser.
template <typename Value, typename Convert>
void convert_each(benchmark::State &state, const std::vector<Value> &values, Convert convert) {
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(convert(values[i]));
        benchmark::ClobberMemory();
        i = (i + 1) % value_count;
    }
    state.SetItemsProcessed(state.iterations());
}

void put_integer_ids(benchmark::State &state) {
    char out[numbers::integer_room + 1];
    convert_each(state, some_ids(), [&](int32_t id) { return numbers::put_integer(out, id); });
}

void put_printf_fixed_values(benchmark::State &state) {
    char out[numbers::printf_fixed_room];
    convert_each(state, some_floats(state.range(0) != 0),
                 [&](float value) { return numbers::put_printf_fixed(out, value); });
}

void snprintf_fixed_values(benchmark::State &state) {
    char out[64];
    convert_each(state, some_floats(state.range(0) != 0),
                 [&](float value) { return std::snprintf(out, sizeof out, "%f", double(value)); });
}

void put_shortest_values(benchmark::State &state) {
    char out[numbers::number_room];
    convert_each(state, some_floats(state.range(0) != 0), [&](float value) {
        return numbers::put_shortest<numbers::style::plain>(out, value);
    });
}

void to_chars_shortest_values(benchmark::State &state) {
    char out[64];
    convert_each(state, some_floats(state.range(0) != 0),
                 [&](float value) { return std::to_chars(out, out + sizeof out, value).ptr; });
}

}  // namespace

BENCHMARK(put_integer_ids);
BENCHMARK(put_printf_fixed_values)->Arg(0)->Arg(1)->ArgName("any_bits");
BENCHMARK(snprintf_fixed_values)->Arg(0)->Arg(1)->ArgName("any_bits");
BENCHMARK(put_shortest_values)->Arg(0)->Arg(1)->ArgName("any_bits");
BENCHMARK(to_chars_shortest_values)->Arg(0)->Arg(1)->ArgName("any_bits");
