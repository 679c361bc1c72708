#pragma once
// Dictionaries looked up beside the editor: the description the list, the configuration file and
// the settings pass around, and the interface each kind of dictionary implements.

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qelt {

inline constexpr std::uint16_t REFERENCE_DICTIONARY_STARDICT = 1;
inline constexpr std::uint16_t REFERENCE_DICTIONARY_ONLINE = 2;
inline constexpr std::uint16_t REFERENCE_DICTIONARY_KIND_MASK = 0x000F;
// Switched off by the user: kept and written, but not offered for lookups.
inline constexpr std::uint16_t REFERENCE_DICTIONARY_DISABLED = 0x8000;

struct REFERENCE_DICTIONARY_INFO {
    // Kind in the low four bits, the disabled bit on top; the bits between are kept as read.
    std::uint16_t flags = 0;
    std::uint16_t language = 0;     // the source language whose list holds the dictionary
    std::uint16_t target_mask = 0;  // bit n-1 for each served target language n (1..8)
    std::u16string name;
    std::string location;           // archive path or the online dictionary's address

    std::uint16_t kind() const { return flags & REFERENCE_DICTIONARY_KIND_MASK; }
    bool serves_language(std::uint16_t id) const { return id >= 1 && id <= 8 && (target_mask >> (id - 1)) & 1U; }
    friend bool operator==(const REFERENCE_DICTIONARY_INFO&, const REFERENCE_DICTIONARY_INFO&) = default;
};

// A lookup the view makes: the address to load and a script to run in the loaded page.
struct REFERENCE_DICTIONARY_REQUEST {
    std::string url;
    std::string after_load_script;
    friend bool operator==(const REFERENCE_DICTIONARY_REQUEST&, const REFERENCE_DICTIONARY_REQUEST&) = default;
};

// The page or file a dictionary serves for a path below the view's own address.
struct REFERENCE_DICTIONARY_RESOURCE {
    std::vector<std::uint8_t> content;
    const char* mime_type = nullptr;
};

// One reference dictionary; shared between the list and the views.
class CReferenceDictionary {
public:
    explicit CReferenceDictionary(REFERENCE_DICTIONARY_INFO info) : info_(std::move(info)), flags_(info_.flags) {}
    virtual ~CReferenceDictionary() = default;
    CReferenceDictionary(const CReferenceDictionary&) = delete;
    CReferenceDictionary& operator=(const CReferenceDictionary&) = delete;

    // Called before each lookup in an enabled archive dictionary; false: nothing can be shown.
    virtual bool open() { return true; }
    // The address of the word's page; empty when the dictionary makes no request.
    virtual std::optional<REFERENCE_DICTIONARY_REQUEST> make_request(std::string_view url_prefix,
                                                                     std::uint16_t target_language,
                                                                     std::string_view word);
    // The response for a path below the view's prefix (prefix removed); empty when the
    // dictionary does not serve the path.
    virtual std::optional<REFERENCE_DICTIONARY_RESOURCE> get_resource(std::uint16_t target_language,
                                                                      std::string_view path);
    // True when loading failed, so that a rebuilt list makes a new object rather than reuse this.
    virtual bool is_load_failed() const { return false; }

    // A copy: the list rewrites the disabled bit under its own lock while views read it.
    REFERENCE_DICTIONARY_INFO info() const;
    std::uint16_t flags() const { return flags_.load(std::memory_order_relaxed); }
    void set_disabled(bool disabled);
    const std::string& location() const { return info_.location; }
    std::uint16_t language() const { return info_.language; }

private:
    REFERENCE_DICTIONARY_INFO info_;  // its flags are kept in flags_
    std::atomic<std::uint16_t> flags_;
};

// Longest escaped word a lookup address carries, and the longest text an address decodes to.
inline constexpr std::size_t max_escaped_url_length = 2084;

// Escapes the bytes a browser address cannot carry as "%" and two lowercase hex digits; "%"
// stays, and from the first "#" or "?" on everything is copied. Both directions count `limit`
// with a terminator, as fixed buffers do: none when the result would be `limit` or longer.
std::optional<std::string> escape_url_browser_mode(std::string_view text,
                                                   std::size_t limit = max_escaped_url_length);
// Escapes every byte an address cannot carry, "%", "#" and "?" included, as "%" and two uppercase
// hex digits.
std::string escape_url_bytes(std::string_view bytes);
// Decodes "%xx" (either case) back to bytes. None on a "%" without two hex digits and on "%00".
std::optional<std::string> unescape_url(std::string_view text, std::size_t limit = max_escaped_url_length);

}  // namespace qelt
