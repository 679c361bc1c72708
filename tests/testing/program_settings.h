#pragma once
// Settings published as the running program's while the object lives, kept in a temporary home
// so that nothing reaches the user's own store.

#include <string_view>

#include "base/settings_store.h"
#include "testing/test_home.h"

namespace qelt::testing {

class ProgramSettings {
public:
    ProgramSettings(std::string_view key, std::string_view value) {
        settings_.set_value(key, value);
        publish_program_settings(&settings_);
    }
    ~ProgramSettings() { publish_program_settings(nullptr); }
    ProgramSettings(const ProgramSettings&) = delete;
    ProgramSettings& operator=(const ProgramSettings&) = delete;

private:
    TestHome home_;
    CSettingsStore settings_;
};

}  // namespace qelt::testing
