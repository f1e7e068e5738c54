#pragma once
// Bounded copies into fixed character arrays: never past the end, always terminated.

#include <cstddef>
#include <string_view>

namespace kq {

// Copies at most cap-1 characters and terminates; returns false when the text was cut.
// A capacity of 0 writes nothing.
template <typename Ch>
bool CopyBounded(Ch* dst, std::size_t cap, std::basic_string_view<Ch> src) noexcept {
    if (dst == nullptr || cap == 0) return false;
    std::size_t n = src.size() < cap - 1 ? src.size() : cap - 1;
    for (std::size_t i = 0; i < n; ++i)
        dst[i] = src[i];
    dst[n] = Ch{};
    return n == src.size();
}

template <typename Ch, std::size_t N>
bool CopyBounded(Ch (&dst)[N], std::basic_string_view<Ch> src) noexcept {
    return CopyBounded<Ch>(dst, N, src);
}

template <typename Ch, std::size_t N> bool CopyBounded(Ch (&dst)[N], const Ch* src) noexcept {
    return CopyBounded<Ch>(dst, N,
                           src ? std::basic_string_view<Ch>(src) : std::basic_string_view<Ch>());
}

// Length of a terminated text in a fixed array, never reading past it.
template <typename Ch> std::size_t BoundedLength(const Ch* s, std::size_t cap) noexcept {
    std::size_t n = 0;
    while (n < cap && s[n] != Ch{})
        ++n;
    return n;
}

template <typename Ch, std::size_t N>
std::basic_string_view<Ch> FixedText(const Ch (&s)[N]) noexcept {
    return {s, BoundedLength(s, N)};
}

} // namespace kq
