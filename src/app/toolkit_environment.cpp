/*
 * Works out the message-language variables from the current environment, then writes them back
 * before the toolkit reads them. The choice is made by a function that only takes values and
 * returns a result, so the reads, the decision and the writes stay separate steps.
 */
#include "app/toolkit_environment.h"

#include <clocale>
#include <cstdlib>

namespace qelt::app {

namespace {

constexpr std::string_view chinese = "zh_CN";

bool is_untranslated_locale(std::string_view locale) {
    return locale.empty() || locale == "C" || locale == "POSIX";
}

}  // namespace

MESSAGE_LANGUAGE_ENV chinese_message_environment(std::string_view language, std::string_view messages_locale,
                                                 bool lc_all_set) {
    MESSAGE_LANGUAGE_ENV result;
    // The size test comes before the index, so a bare "zh_CN" is never read past its end.
    // "zh_CN:en" and "zh_CN.UTF-8" stay as they are, while "en:zh_CN" becomes "zh_CN:en:zh_CN".
    const bool chinese_first = language.starts_with(chinese) &&
                               (language.size() == chinese.size() || language[chinese.size()] == ':' ||
                                language[chinese.size()] == '.');
    if (chinese_first)
        result.language = language;
    else
        result.language = language.empty() ? std::string(chinese) : std::string(chinese) + ":" + std::string(language);
    // The language list counts only where messages are translated at all, which the "C" locale
    // never does; its UTF-8 form does, and exists on every system.
    if (is_untranslated_locale(messages_locale) && !lc_all_set)
        result.lc_messages = "C.UTF-8";
    return result;
}

void prepare_toolkit_environment() {
    const char* language = std::getenv("LANGUAGE");
    const char* lc_all = std::getenv("LC_ALL");
    // Asked before LC_MESSAGES is changed below, so this is the user's own locale; null means it
    // could not be set.
    const char* messages_locale = std::setlocale(LC_MESSAGES, "");
    const MESSAGE_LANGUAGE_ENV env =
        chinese_message_environment(language ? language : "", messages_locale ? messages_locale : "C",
                                    lc_all && *lc_all);
    ::setenv("LANGUAGE", env.language.c_str(), 1);
    if (env.lc_messages)
        ::setenv("LC_MESSAGES", env.lc_messages->c_str(), 1);
    ::setenv("GDK_GL", "disable", 0);
}

}  // namespace qelt::app
