#pragma once
// Debian's emscripten (3.1.6) comes with libc++ 13, which lacks a few C++20
// library pieces the program uses: the web build includes this first in
// every file (CMakeLists.txt), so that the program builds unchanged.
#include <algorithm>
#include <functional>
#include <iterator>
#include <version>

#if !defined(__cpp_lib_bit_cast)
namespace std {
template <class To, class From>
constexpr To bit_cast(const From& from) noexcept {
    return __builtin_bit_cast(To, from);
}
}  // namespace std
#endif

#if !defined(__cpp_lib_ranges)
namespace std::ranges {
inline constexpr struct {
    template <class First, class Second, class Same = std::equal_to<>>
    constexpr bool operator()(First&& first, Second&& second, Same same = {}) const {
        return std::equal(std::begin(first), std::end(first), std::begin(second), std::end(second), same);
    }
} equal{};
}  // namespace std::ranges
#endif
