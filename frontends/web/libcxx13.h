#pragma once
// Debian's emscripten (3.1.6) comes with libc++ 13, which lacks a few C++20
// library pieces the program uses: the web build includes this first in
// every file (CMakeLists.txt), so that the program builds unchanged.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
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

// And writes integers alone. These write as to_chars does: the fewest
// significant digits that read back to the value (printf's correctly rounded
// ones, tried from one digit up), scientific as printf's %e writes them; the
// plain form fixed unless scientific is shorter.
template <class Number>
requires is_floating_point_v<Number> to_chars_result to_chars(char* first, char* last, Number value,
                                                              optional<chars_format> format = nullopt) {
    string text = signbit(value) ? "-" : "";
    if (isinf(value) || isnan(value)) {
        text += isinf(value) ? "inf" : "nan";
    } else {
        char scientific[32];
        for (int precision = 0;; ++precision) {
            snprintf(scientific, sizeof scientific, "%.*e", precision, static_cast<double>(fabs(value)));
            if (is_same_v<Number, float> ? strtof(scientific, nullptr) == fabs(value)
                                         : strtod(scientific, nullptr) == fabs(value))
                break;
        }
        const char* const exponentAt = strchr(scientific, 'e');
        const int exponent = atoi(exponentAt + 1);
        string digits(scientific, static_cast<size_t>(exponentAt - scientific));
        if (digits.size() > 1) digits.erase(1, 1);
        string fixed;
        if (exponent < 0) {
            fixed = "0." + string(static_cast<size_t>(-exponent - 1), '0') + digits;
        } else if (digits.size() <= static_cast<size_t>(exponent) + 1) {
            // An integer in full, beyond the digits that read back.
            char integer[320];
            snprintf(integer, sizeof integer, "%.0f", static_cast<double>(fabs(value)));
            fixed = integer;
        } else {
            fixed = digits.substr(0, static_cast<size_t>(exponent) + 1) + "." +
                    digits.substr(static_cast<size_t>(exponent) + 1);
        }
        text +=
            format == chars_format::scientific || (!format && strlen(scientific) < fixed.size()) ? scientific : fixed;
    }
    if (static_cast<size_t>(last - first) < text.size()) return {last, errc::value_too_large};
    return {copy(text.begin(), text.end(), first), errc()};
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
