#pragma once
// AddressSanitizer's shadow memory takes no address-space limit, and its
// quarantine keeps freed memory: no peak is measured under it.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool AddressSanitized = true;
#elif defined(__has_feature)
inline constexpr bool AddressSanitized = __has_feature(address_sanitizer);
#else
inline constexpr bool AddressSanitized = false;
#endif
