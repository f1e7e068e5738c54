#pragma once
// MD5 through CryptoAPI, in the shape the password-field codec takes.

#include <cstddef>
#include <cstdint>

namespace kq::vprinter::net {

bool CryptoMd5(const std::uint8_t* data, std::size_t size, std::uint8_t* digest);

} // namespace kq::vprinter::net
