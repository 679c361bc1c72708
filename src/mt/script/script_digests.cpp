// Encoding, clock and digest functions: services want signed, time-stamped, URL-encoded requests.
#include "mt/script/script_api.h"
#include "mt/script/script_host.h"

#include "base/base64.h"
#include "base/md5.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <chrono>
#include <ctime>
#include <cstdio>
#include <stdexcept>

namespace qelt::mt::script {

namespace {

// Two lowercase digits per byte, high half first: the byte 0x4f gives "4f".
std::string hex(const unsigned char* bytes, std::size_t size) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    return text;
}

// No copy is made, so the bytes last only as long as the text behind the view.
const unsigned char* bytes_of(std::string_view text) { return reinterpret_cast<const unsigned char*>(text.data()); }

// The ranges are spelled out because isalnum depends on the locale and could let other bytes
// through.
bool is_unreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

void encode_url(CScriptState&, std::span<const std::string_view> args, std::vector<HOST_VALUE>& results) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string encoded;
    // Read as unsigned, since a byte above 127 in a signed char would give a negative index after
    // the shift. Text is encoded byte by byte: a space becomes %20, not a plus sign, and a
    // two-byte UTF-8 letter C3 A9 becomes %C3%A9.
    for (const unsigned char c : args[0]) {
        if (is_unreserved(c)) {
            encoded += static_cast<char>(c);
            continue;
        }
        encoded += '%';
        encoded += digits[c >> 4];
        encoded += digits[c & 15];
    }
    results.emplace_back(std::move(encoded));
}

// Milliseconds, not seconds, since the Unix epoch.
void get_date_time(CScriptState&, std::span<const std::string_view>, std::vector<HOST_VALUE>& results) {
    const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    results.emplace_back(
        static_cast<std::int64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count()));
}

void get_utc_timestamp(CScriptState&, std::span<const std::string_view>, std::vector<HOST_VALUE>& results) {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    // The reentrant form fills our own struct, as engines run on several threads and gmtime shares
    // one static buffer.
    gmtime_r(&now, &utc);
    char text[64];
    // Years count from 1900 and months from 0, hence the two additions; tm_mon 0 is written as 01.
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday,
                  utc.tm_hour, utc.tm_min, utc.tm_sec);
    results.emplace_back(std::string(text));
}

void md5_hex(CScriptState&, std::span<const std::string_view> args, std::vector<HOST_VALUE>& results) {
    unsigned char digest[16];
    md5_digest(bytes_of(args[0]), args[0].size(), digest);
    results.emplace_back(hex(digest, sizeof digest));
}

void sha256_hex(CScriptState&, std::span<const std::string_view> args, std::vector<HOST_VALUE>& results) {
    // Room for the largest digest OpenSSL makes; size then tells how much is used, here 32 bytes
    // or 64 hex digits.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned size = 0;
    if (!EVP_Digest(args[0].data(), args[0].size(), digest, &size, EVP_sha256(), nullptr))
        throw std::runtime_error("SHA-256 failed");
    results.emplace_back(hex(digest, size));
}

// Returns raw bytes, which may include zeros, so the string is built with an explicit length. The
// key length is narrowed to int, so callers must check it first.
std::string hmac(const EVP_MD* algorithm, std::string_view key, std::string_view message) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned size = 0;
    if (!HMAC(algorithm, key.data(), static_cast<int>(key.size()), bytes_of(message), message.size(), digest, &size))
        throw std::runtime_error("HMAC failed");
    return std::string(reinterpret_cast<const char*>(digest), size);
}

// With the algorithm and output form as template arguments, each variant is a plain function that
// fits the binding table. The raw form lets a script use one digest as the key of the next or pass
// it to base64_encode; for SHA-1 that is 20 bytes instead of 40 hex digits.
template <const EVP_MD* (*Algorithm)(), bool Raw>
void hmac_text(CScriptState&, std::span<const std::string_view> args, std::vector<HOST_VALUE>& results) {
    // Must come before hmac, where a longer key would no longer fit the int.
    if (args[0].size() > INT32_MAX) throw std::runtime_error("HMAC key too long");
    std::string digest = hmac(Algorithm(), args[0], args[1]);
    results.emplace_back(Raw ? std::move(digest) : hex(bytes_of(digest), digest.size()));
}

void base64_text(CScriptState&, std::span<const std::string_view> args, std::vector<HOST_VALUE>& results) {
    results.emplace_back(encode_base64({bytes_of(args[0]), args[0].size()}));
}

}  // namespace

void install_digest_functions(lua_State* L) {
    // The first number matches the arguments that a function reads without checking: hmac_text
    // uses args[0] and args[1] and has 2. Change both together.
    static const HOST_BINDING bindings[] = {
        {"encode_url", encode_url, 1, 0},
        {"get_date_time", get_date_time, 0, 0},
        {"md5_digest", md5_hex, 1, 0},
        {"sha256_digest", sha256_hex, 1, 0},
        {"hmac_sha256", hmac_text<EVP_sha256, false>, 2, 0},
        {"hmac_sha256_raw", hmac_text<EVP_sha256, true>, 2, 0},
        {"hmac_sha1", hmac_text<EVP_sha1, false>, 2, 0},
        {"hmac_sha1_raw", hmac_text<EVP_sha1, true>, 2, 0},
        {"base64_encode", base64_text, 1, 0},
    };
    for (const auto& binding : bindings) set_host_global(L, binding);
}

void install_timestamp_function(lua_State* L) {
    static const HOST_BINDING binding{"get_utc_timestamp", get_utc_timestamp, 0, 0};
    set_host_global(L, binding);
}

}  // namespace qelt::mt::script
