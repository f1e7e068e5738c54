#pragma once
// MD5 through CryptoAPI, in the shape the password-field codec of the
// network-settings protocol takes (both the client and the printer side use it).

#include <cstddef>
#include <cstdint>

namespace kq {

bool CryptoMd5(const std::uint8_t* data, std::size_t size, std::uint8_t* digest);

} // namespace kq
