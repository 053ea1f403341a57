// The shortest decimal of a number, as nuclivo calc writes one: writeShortest
// against std::to_chars, whose text it matches, on a mix of typical values, on
// doubles of all 17 digits and on doubles of every exponent.
#include <benchmark/benchmark.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "core/shortest.h"

namespace {

template <typename Value>
const std::vector<Value>& typicalValues() {
    static const std::vector<Value> values = {Value(1.468218e-07), 365, 0.5, Value(1.2567279e-28), Value(12345.678)};
    return values;
}

// Doubles that need all 17 digits, the most there are to write.
const std::vector<double>& seventeenDigitDoubles() {
    static const std::vector<double> values = {1.256727927116218e-88, 91.72022001375252};
    return values;
}

const std::vector<double>& anyDoubles() {
    static const std::vector<double> values = [] {
        std::mt19937_64 sequence{5};
        std::vector<double> finite;
        while (finite.size() < 1024)
            if (const auto value = std::bit_cast<double>(sequence()); std::isfinite(value)) finite.push_back(value);
        return finite;
    }();
    return values;
}

template <typename Value>
void shortestOf(benchmark::State& state, const std::vector<Value>& values) {
    char text[32];
    for (auto _ : state)
        for (const Value value : values) benchmark::DoNotOptimize(writeShortest(text, value));
    state.SetItemsProcessed(state.iterations() * static_cast<long>(values.size()));
}

template <typename Value>
void toCharsOf(benchmark::State& state, const std::vector<Value>& values) {
    char text[64];
    for (auto _ : state)
        for (const Value value : values) benchmark::DoNotOptimize(std::to_chars(text, text + sizeof text, value).ptr);
    state.SetItemsProcessed(state.iterations() * static_cast<long>(values.size()));
}

BENCHMARK_CAPTURE(shortestOf, typicalDoubles, typicalValues<double>());
BENCHMARK_CAPTURE(toCharsOf, typicalDoubles, typicalValues<double>());
BENCHMARK_CAPTURE(shortestOf, typicalSingles, typicalValues<float>());
BENCHMARK_CAPTURE(toCharsOf, typicalSingles, typicalValues<float>());
BENCHMARK_CAPTURE(shortestOf, seventeenDigitDoubles, seventeenDigitDoubles());
BENCHMARK_CAPTURE(toCharsOf, seventeenDigitDoubles, seventeenDigitDoubles());
BENCHMARK_CAPTURE(shortestOf, anyDoubles, anyDoubles());
BENCHMARK_CAPTURE(toCharsOf, anyDoubles, anyDoubles());

}  // namespace
