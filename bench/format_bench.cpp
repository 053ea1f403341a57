// The text of numbers: formatNumber over the forms a result takes, and
// scanNumber over the forms a user types.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/numbertext.h"

namespace {

void formatNumberForms(benchmark::State& state) {
    const std::vector<float> values = {14.3f, 0.5f, -2.75f, 100, 12345.6f, 1.2345678e7f, 3.0e-9f, 0};
    for (auto _ : state)
        for (float value : values) benchmark::DoNotOptimize(formatNumber(value));
    state.SetItemsProcessed(state.iterations() * static_cast<long>(values.size()));
}
BENCHMARK(formatNumberForms);

void scanNumberForms(benchmark::State& state) {
    const std::vector<std::string> texts = {"100",     "14.3",   "-.5",    "1.234568E+07",
                                            "12345.6", "&H7FFF", "2.5D-3", "  42  "};
    for (auto _ : state)
        for (const auto& text : texts) benchmark::DoNotOptimize(scanNumber(text, 0));
    state.SetItemsProcessed(state.iterations() * static_cast<long>(texts.size()));
}
BENCHMARK(scanNumberForms);

}  // namespace
