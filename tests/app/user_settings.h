#pragma once
// The home's settings as a user's machine holds them before the program's start: the account
// server's address, a stored account (unless it is the first start), and exact memory matches
// filling empty translations.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "base/settings_store.h"

namespace qelt::app {

struct CUserSettings {
    explicit CUserSettings(std::uint16_t port, bool stored_account = true) {
        CSettingsStore settings;
        settings.set_value("config_host", "127.0.0.1:" + std::to_string(port));
        settings.set_value("auto_login", "1");
        if (stored_account) {
            settings.set_value("account", "ann");
            settings.set_value("password", "secret");
        }
        settings.set_value("auto_translate", "1");
        EXPECT_EQ(settings.save(), "");
    }
};

}  // namespace qelt::app
