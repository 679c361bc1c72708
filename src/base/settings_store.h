#pragma once
// The application's settings: one map from key to text value shared by every thread, kept in
// memory and stored as the compressed value "Settings" of the current user (see registry_blob.h).
//
// The account password lives in the map in the clear under "password", as the sign-in code uses
// it, but never reaches the store in the clear: while auto-login is on it is stored protected for
// the current user, while it is off it is not stored at all.

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace qelt {

using SETTINGS_MAP = std::map<std::string, std::string, std::less<>>;

// What the stored text of the settings holds.
struct STORED_SETTINGS {
    SETTINGS_MAP values;
    bool unopened_password = false;  // a stored password did not open and was left out
};

// Reads the stored text (a JSON object) into `settings`: each member as its string, members of
// other kinds as empty strings; a stored password is opened, and one that does not open (lost or
// replaced key, changed text, an old store in the clear) is left out, so the user is asked again.
// False when the text cannot be read as JSON; a value that is not an object holds nothing.
bool read_stored_settings(std::string_view text, STORED_SETTINGS& settings);

// The 32-bit number at the start of a text as strtol reads it; none without digits or out of range.
std::optional<std::int32_t> parse_leading_int32(std::string_view text);

class CSettingsStore {
public:
    // Loads the stored settings; a store that cannot be read leaves every key at its default.
    CSettingsStore();
    // Writes the settings when they hold unsaved changes.
    ~CSettingsStore();
    CSettingsStore(const CSettingsStore&) = delete;
    CSettingsStore& operator=(const CSettingsStore&) = delete;

    std::optional<std::string> get_value(std::string_view key) const;
    // The value read as a decimal number the way strtol reads it (leading blanks, a sign, digits,
    // anything after them ignored); the default when absent, without digits or beyond 32 bits.
    std::int32_t get_int(std::string_view key, std::int32_t default_value) const;
    // The default when absent; false only for the text "0", true for anything else ("" and
    // "false" included), since the settings pages write "0" and "1".
    bool get_bool(std::string_view key, bool default_value) const;
    // Changing "password" while auto-login is off does not count as a change to save: the
    // password is not stored then.
    void set_value(std::string_view key, std::string_view value);
    void remove_value(std::string_view key);
    // True when "auto_login" is present and not "0".
    bool is_auto_login() const;

    // The face name chosen for the default font of a font id (a language id), kept under "dfnt<id>".
    std::optional<std::u16string> get_default_font_name(unsigned font_id) const;
    // Stores the face name like set_value; an empty name is stored only over an existing one.
    void set_default_font_name(unsigned font_id, std::u16string_view name);

    // Writes when there are unsaved changes; the error text of the write, empty when nothing
    // needed writing or the write worked.
    std::string save();
    // Reads the stored settings into the map; false when there are none or they cannot be read.
    bool load();
    // Writes the whole map; the error text names the store's file and the system's reason. On
    // failure the changes stay marked as unsaved.
    std::string write();

    bool is_dirty() const;

private:
    mutable std::recursive_mutex lock_;
    SETTINGS_MAP values_;
    bool dirty_ = false;
};

// The settings of the running program, for windows that read a setting when they act on it;
// null before the start-up objects publish theirs and after they are gone.
CSettingsStore* program_settings();
void publish_program_settings(CSettingsStore* settings);
// A flag of the program's settings (as `get_bool`); the default while none are published.
bool program_setting(std::string_view key, bool default_value);

}  // namespace qelt
