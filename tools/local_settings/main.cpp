// qelt_local_settings: writes settings of the program for the current user (or the home named by
// QELT_TEST_HOME), as the program itself stores them; a password is kept protected.
//
// Usage: qelt_local_settings KEY=VALUE...   ("auto_login=1" before "password=..." keeps it stored)

#include "base/settings_store.h"

#include <cstdio>
#include <string>
#include <string_view>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: qelt_local_settings KEY=VALUE...\n", stderr);
        return 2;
    }
    qelt::CSettingsStore settings;
    for (int i = 1; i < argc; ++i) {
        const std::string_view pair = argv[i];
        const std::size_t equals = pair.find('=');
        if (equals == std::string_view::npos || equals == 0) {
            std::fprintf(stderr, "qelt_local_settings: not KEY=VALUE: %s\n", argv[i]);
            return 2;
        }
        settings.set_value(pair.substr(0, equals), pair.substr(equals + 1));
    }
    if (const std::string error = settings.save(); !error.empty()) {
        std::fprintf(stderr, "qelt_local_settings: the settings could not be written: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
