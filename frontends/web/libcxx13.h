#pragma once
// Debian's emscripten (3.1.6) comes with libc++ 13, which lacks a few C++20
// library pieces the program uses: the web build includes this first in
// every file (CMakeLists.txt), so that the program builds unchanged.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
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
inline constexpr struct {
    template <class Range, class Predicate>
    constexpr auto operator()(Range&& range, Predicate predicate) const {
        return std::find_if(std::begin(range), std::end(range), predicate);
    }
} find_if{};
inline constexpr struct {
    template <class Range, class Value, class Projection = std::identity>
    constexpr auto operator()(Range&& range, const Value& value, Projection projection = {}) const {
        return std::find_if(std::begin(range), std::end(range),
                            [&](auto&& item) { return std::invoke(projection, item) == value; });
    }
} find{};
}  // namespace std::ranges
#endif

// libc++ 13 reads integers alone: a double reaches its deleted bool overload.
// This one reads as from_chars does, through strtod on a copy with its end:
// no leading blank or '+', no hexadecimal, out of range beyond the finite
// doubles or below the smallest, the value then as it was.
#if !defined(__cpp_lib_to_chars)
namespace std {
inline from_chars_result from_chars(const char* first, const char* last, double& value) {
    if (first == last || *first == '+' || isspace(static_cast<unsigned char>(*first)))
        return {first, errc::invalid_argument};
    string text(first, last);
    const size_t sign = text[0] == '-' ? 1 : 0;
    // "0x1p3" is the number 0 followed by "x1p3".
    if (text.compare(sign, 1, "0") == 0 && text.size() > sign + 1 && (text[sign + 1] | 0x20) == 'x')
        text.resize(sign + 1);
    char* end = nullptr;
    errno = 0;
    double read = strtod(text.c_str(), &end);
    const char* const at = first + (end - text.c_str());
    if (at == first) return {first, errc::invalid_argument};
    if (isnan(read) && sign == 1) read = -read;  // strtod drops the sign of "-nan"
    if (errno == ERANGE && (isinf(read) || read == 0)) return {at, errc::result_out_of_range};
    value = read;
    return {at, errc()};
}
}  // namespace std
#endif

#if !defined(__cpp_lib_smart_ptr_for_overwrite)
namespace std {
template <class T>
requires is_unbounded_array_v<T> unique_ptr<T> make_unique_for_overwrite(size_t count) {
    return unique_ptr<T>(new remove_extent_t<T>[count]);
}
}  // namespace std
#endif
