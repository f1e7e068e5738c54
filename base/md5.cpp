/*
 * Computes a 16-byte MD5 digest through CryptoAPI. It opens a verify-only provider context, hashes
 * the whole buffer in one call and reads the value out; the hash and context are released whenever
 * they were obtained.
 */
#include "base/md5.h"

#include <windows.h>
#include <wincrypt.h>

namespace kq {

bool CryptoMd5(const std::uint8_t* data, std::size_t size, std::uint8_t* digest) {
    HCRYPTPROV prov = 0;
    if (!::CryptAcquireContextW(&prov, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT))
        return false;
    bool ok = false;
    HCRYPTHASH hash = 0;
    if (::CryptCreateHash(prov, CALG_MD5, 0, 0, &hash)) {
        DWORD len = 16;
        // `digest` must have room for 16 bytes; false when any call fails or the returned length
        // is not 16.
        ok = ::CryptHashData(hash, data, static_cast<DWORD>(size), 0) &&
             ::CryptGetHashParam(hash, HP_HASHVAL, digest, &len, 0) && len == 16;
        ::CryptDestroyHash(hash);
    }
    ::CryptReleaseContext(prov, 0);
    return ok;
}

} // namespace kq
