/*
 * Holds the program's settings as text in one locked map and copies them to and from a compressed
 * JSON blob. Construction loads the blob, setters change the map and raise the dirty mark, and
 * `save` or the destructor writes the whole map back. The password takes its own path: it is
 * protected and base64-coded on writing, and opened again on reading. Public methods call one
 * another while holding the lock, so the mutex has to be recursive. A separate atomic pointer
 * gives the rest of the program access to one published store.
 */
#include "base/settings_store.h"

#include "base/base64.h"
#include "base/json_value.h"
#include "base/registry_blob.h"
#include "platform/secret_protection.h"
#include "textcore/utf8.h"

#include <atomic>
#include <cctype>
#include <climits>
#include <cstdint>
#include <sstream>

namespace qelt {

namespace {

constexpr std::string_view settings_value_name = "Settings";
constexpr std::string_view password_key = "password";
constexpr std::string_view auto_login_key = "auto_login";

std::string font_key(unsigned font_id) {
    return "dfnt" + std::to_string(font_id);
}

std::optional<std::string> protected_form(const std::string& password) {
    std::vector<std::uint8_t> blob;
    if (!platform::protect_secret(password, blob).empty()) return std::nullopt;
    return encode_base64(blob);
}

std::atomic<CSettingsStore*> published_settings{nullptr};

}  // namespace

CSettingsStore* program_settings() {
    return published_settings.load();
}

// Only the pointer is atomic, and the store is not owned here: publish null before destroying it,
// and let no reader keep the pointer beyond that.
void publish_program_settings(CSettingsStore* settings) {
    published_settings.store(settings);
}

bool program_setting(std::string_view key, bool default_value) {
    const CSettingsStore* settings = program_settings();
    return settings ? settings->get_bool(key, default_value) : default_value;
}

// Reads blanks, at most one sign, then digits, and ignores what follows: "  -42px" gives -42,
// while "+-5" gives none because no digit follows the first sign.
std::optional<std::int32_t> parse_leading_int32(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
    const std::size_t digits_start = at;
    std::int64_t magnitude = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        // The magnitude may reach 2147483648, one more than INT32_MAX, so that "-2147483648" is
        // accepted; without a minus sign the range check below rejects it. Stopping there also
        // keeps the 64-bit product from overflowing.
        magnitude = magnitude * 10 + (text[at] - '0');
        // Past the range already: the rest of the digits cannot bring it back.
        if (magnitude > std::int64_t{INT32_MAX} + 1) return std::nullopt;
    }
    if (at == digits_start) return std::nullopt;
    const std::int64_t value = negative ? -magnitude : magnitude;
    if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
    return static_cast<std::int32_t>(value);
}

CSettingsStore::CSettingsStore() {
    load();
}

CSettingsStore::~CSettingsStore() {
    if (is_dirty()) write();
}

// Returns a copy, since another thread may change the entry once the lock is released.
std::optional<std::string> CSettingsStore::get_value(std::string_view key) const {
    std::lock_guard guard(lock_);
    const auto found = values_.find(key);
    if (found == values_.end()) return std::nullopt;
    return found->second;
}

std::int32_t CSettingsStore::get_int(std::string_view key, std::int32_t default_value) const {
    const std::optional<std::string> value = get_value(key);
    if (!value) return default_value;
    const std::optional<std::int32_t> number = parse_leading_int32(*value);
    return number ? *number : default_value;
}

bool CSettingsStore::get_bool(std::string_view key, bool default_value) const {
    const std::optional<std::string> value = get_value(key);
    if (!value) return default_value;
    return *value != "0";
}

void CSettingsStore::set_value(std::string_view key, std::string_view value) {
    std::lock_guard guard(lock_);
    const auto found = values_.find(key);
    if (found != values_.end() && found->second == value) return;
    values_.insert_or_assign(std::string(key), std::string(value));
    // A password set while auto-login is off is not lost to a later save: turning auto-login on
    // changes its own key, which raises the mark, and the write then includes the password.
    if (key != password_key || is_auto_login()) dirty_ = true;
}

void CSettingsStore::remove_value(std::string_view key) {
    std::lock_guard guard(lock_);
    const auto found = values_.find(key);
    if (found == values_.end()) return;
    values_.erase(found);
    dirty_ = true;
}

bool CSettingsStore::is_auto_login() const {
    const std::optional<std::string> value = get_value(auto_login_key);
    return value.has_value() && *value != "0";
}

std::optional<std::u16string> CSettingsStore::get_default_font_name(unsigned font_id) const {
    const std::optional<std::string> name = get_value(font_key(font_id));
    if (!name) return std::nullopt;
    return utf8_view_to_wide(*name);
}

void CSettingsStore::set_default_font_name(unsigned font_id, std::u16string_view name) {
    std::lock_guard guard(lock_);
    const std::string key = font_key(font_id);
    // Clearing a font that was never chosen adds no key. Over an existing choice the empty text is
    // stored, so the getter then returns an empty name, not none.
    if (name.empty() && !values_.contains(key)) return;
    set_value(key, wide_to_utf8(name));
}

bool CSettingsStore::is_dirty() const {
    std::lock_guard guard(lock_);
    return dirty_;
}

std::string CSettingsStore::save() {
    std::lock_guard guard(lock_);
    if (!dirty_) return {};
    return write();
}

// Writes even when nothing is marked dirty; `save` is the variant that checks. The lock is held to
// the end, so no change can slip in between copying the map and clearing the mark.
std::string CSettingsStore::write() {
    std::lock_guard guard(lock_);
    const bool auto_login = is_auto_login();
    CJsonValue::Object members;
    for (const auto& [key, value] : values_) {
        if (key != password_key) {
            members.emplace(key, CJsonValue(value));
            continue;
        }
        if (!auto_login) continue;
        // A password that cannot be protected is left out rather than stored in the clear; the
        // other settings are still saved, and the user signs in by hand next time.
        if (std::optional<std::string> protected_password = protected_form(value)) {
            members.emplace(key, CJsonValue(std::move(*protected_password)));
        }
    }
    std::ostringstream text;
    unsigned level = 0;
    CJsonValue::write_object(text, members, level, false, true);
    if (std::string error = write_registry_blob(text.str(), settings_value_name); !error.empty()) return error;
    dirty_ = false;
    return {};
}

// Merges into the map: stored keys replace those in memory, and other keys stay. The text is first
// read into a separate structure, so a failed read leaves the map unchanged.
bool CSettingsStore::load() {
    std::lock_guard guard(lock_);
    dirty_ = false;
    std::string text;
    STORED_SETTINGS stored;
    if (!read_registry_blob(settings_value_name, text) || !read_stored_settings(text, stored)) return false;
    for (auto& [key, value] : stored.values) values_.insert_or_assign(key, std::move(value));
    // A stored password that did not open is removed from the store at once: kept, it would stay
    // there unusable, or in the clear when it was stored that way.
    dirty_ = stored.unopened_password;
    return true;
}

bool read_stored_settings(std::string_view text, STORED_SETTINGS& settings) {
    CJsonValue value;
    if (!value.parse(text)) return false;
    for (const auto& [key, member] : value.object()) {
        if (key != password_key) {
            settings.values.insert_or_assign(key, member.string());
            continue;
        }
        std::string password;
        const std::optional<std::vector<std::uint8_t>> blob = decode_base64(member.string());
        if (blob && platform::unprotect_secret(*blob, password).empty()) {
            settings.values.insert_or_assign(key, std::move(password));
        } else {
            // Also drops a password that the caller's `settings` held beforehand, so a stale one
            // is not taken for the stored one.
            settings.values.erase(key);
            settings.unopened_password = true;
        }
    }
    return true;
}

}  // namespace qelt
