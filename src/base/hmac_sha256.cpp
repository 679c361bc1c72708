/*
 * Computes an HMAC-SHA256 with one OpenSSL call and hands back the raw digest as a string.
 */
#include "base/hmac_sha256.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <climits>

namespace qelt {

std::string hmac_sha256(std::string_view key, std::string_view message) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned size = 0;
    // HMAC takes the key length as an int, so the cast below must fit.
    if (key.size() > INT_MAX) return {};
    if (!HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
              reinterpret_cast<const unsigned char*>(message.data()), message.size(), digest, &size))
        return {};
    return std::string(reinterpret_cast<const char*>(digest), size);
}

}  // namespace qelt
