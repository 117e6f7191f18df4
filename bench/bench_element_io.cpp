// Element transfers: every code, both byte orders, on a buffered stream.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "internal.h"

namespace {

constexpr int32_t elements_per_run = 4096;

// An in-memory stream over enough bytes for one run of the widest element,
// so that rewinding costs no system call.
std::vector<unsigned char> run_bytes(size_t(elements_per_run) * 24, 0x5A);

FILE *stream_with_run(const char *mode) {
    return fmemopen(run_bytes.data(), run_bytes.size(), mode);
}

void read_run(benchmark::State &state) {
    const int type = int(state.range(0));
    byte_swap_active = int16_t(state.range(1));
    FILE *file = stream_with_run("rb");
    std::vector<unsigned char> buffer(size_t(elements_per_run) * 24);
    const int32_t count = int32_t(state.range(2));
    int32_t used = 0;
    for (auto _ : state) {
        if (used + count > elements_per_run) {
            std::rewind(file);
            used = 0;
        }
        benchmark::DoNotOptimize(VpfRead(buffer.data(), type, count, file));
        used += count;
    }
    state.SetBytesProcessed(state.iterations() * int64_t(count) * vpf::layout_of(type).width);
    std::fclose(file);
    byte_swap_active = 0;
}

void write_run(benchmark::State &state) {
    const int type = int(state.range(0));
    byte_swap_active = int16_t(state.range(1));
    FILE *file = stream_with_run("r+b");
    std::vector<unsigned char> buffer(size_t(elements_per_run) * 24, 0x5A);
    const int32_t count = int32_t(state.range(2));
    int32_t used = 0;
    for (auto _ : state) {
        if (used + count > elements_per_run) {
            std::rewind(file);
            used = 0;
        }
        benchmark::DoNotOptimize(VpfWrite(buffer.data(), type, count, file));
        used += count;
    }
    state.SetBytesProcessed(state.iterations() * int64_t(count) * vpf::layout_of(type).width);
    std::fclose(file);
    byte_swap_active = 0;
}

// Codes x {unswapped, swapped} x {one element, a long run}: the one-element
// case is what key triplets and counts cost, the run what coordinates cost.
void element_args(benchmark::internal::Benchmark *b) {
    for (int type : {elem_char, elem_short, elem_long, elem_float, elem_double, elem_date,
                     elem_coord_2f, elem_coord_3f, elem_coord_2d, elem_coord_3d})
        for (int swap : {0, 1})
            for (int count : {1, elements_per_run}) b->Args({type, swap, count});
    b->ArgNames({"type", "swap", "count"});
}

}  // namespace

BENCHMARK(read_run)->Apply(element_args);
BENCHMARK(write_run)->Apply(element_args);
