#pragma once
// What the window toolkit reads from the environment when it starts, set by the program before
// it starts: its own texts (file dialogs, message-box buttons) in Chinese where the system has
// them, since the program speaks Chinese whatever the user's locale; and no probing for OpenGL,
// which the program never draws with and which loads a software renderer of its own at start
// where there is no graphics driver.

#include <optional>
#include <string>
#include <string_view>

namespace qelt::app {

// The message-language variables to set, from the current ones; nullopt leaves a variable as it is.
struct MESSAGE_LANGUAGE_ENV {
    std::string language;                     // LANGUAGE: Chinese first, then the user's list
    std::optional<std::string> lc_messages;  // LC_MESSAGES, where the user's locale translates nothing
};
// messages_locale: the locale the process's messages would use ("C" where the user's is missing);
// lc_all_set: whether LC_ALL is set, which overrides LC_MESSAGES.
MESSAGE_LANGUAGE_ENV chinese_message_environment(std::string_view language, std::string_view messages_locale,
                                                 bool lc_all_set);

// Applies the above and turns off the toolkit's OpenGL probe (unless the user set it); called
// before the toolkit starts.
void prepare_toolkit_environment();

}  // namespace qelt::app
