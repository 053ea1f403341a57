#pragma once
// Debian's emscripten (3.1.6) comes with libc++ 13, which lacks a few C++20
// library pieces the program uses: the web build includes this first in
// every file (CMakeLists.txt), so that the program builds unchanged.
#include <algorithm>
#include <functional>
#include <iterator>
#include <memory>
#include <type_traits>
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

#if !defined(__cpp_lib_smart_ptr_for_overwrite)
namespace std {
template <class T>
requires is_unbounded_array_v<T> unique_ptr<T> make_unique_for_overwrite(size_t count) {
    return unique_ptr<T>(new remove_extent_t<T>[count]);
}
}  // namespace std
#endif
