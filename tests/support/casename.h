#pragma once
// Names the cases of a parameterized suite by their `name` member (letters,
// digits and '_'), as the last argument of INSTANTIATE_TEST_SUITE_P.
#include <string>

inline constexpr auto caseName = [](const auto& testCase) { return std::string(testCase.param.name); };
