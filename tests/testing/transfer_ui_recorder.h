#pragma once
// A stand-in for the window that lends the file transfer commands (dictionary and memory import
// and export) their questions: it records what a command shows and answers from its fields.

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "dictionary/dictionary_transfer.h"

namespace qelt::testing {

struct MESSAGE {
    std::string text;
    std::string caption;
    MESSAGE_ICON icon;
    bool operator==(const MESSAGE&) const = default;
};

inline void PrintTo(const MESSAGE& message, std::ostream* out) {
    *out << message.caption << ": " << message.text << (message.icon == MESSAGE_ICON::error ? " (error)" : "");
}

// Records what a command shows and answers its questions from its fields.
struct RecordingUi {
    std::vector<MESSAGE> messages;
    std::vector<FILE_QUESTION> questions;
    std::filesystem::path chosen;  // empty: the user cancels the file dialog
    bool confirm_separator = true;
    std::string answered_separator;  // empty: keep the proposal
    bool answered_last = false;
    SOURCE_POSITION answered_position = SOURCE_POSITION::source_first;
    std::string proposed_separator;
    bool proposed_last = false;
    int busy = 0;
    int max_busy = 0;

    DICTIONARY_TRANSFER_UI ui() {
        DICTIONARY_TRANSFER_UI result;
        const auto choose = [this](const FILE_QUESTION& question, std::filesystem::path& path) {
            questions.push_back(question);
            if (chosen.empty()) return false;
            path = chosen;
            return true;
        };
        result.choose_open_file = choose;
        result.choose_save_file = choose;
        result.show_message = [this](std::string_view text, std::string_view caption, MESSAGE_ICON icon) {
            messages.push_back({std::string(text), std::string(caption), icon});
        };
        result.ask_separator = [this](std::string& separator, bool& last, SOURCE_POSITION& position) {
            proposed_separator = separator;
            proposed_last = last;
            if (!confirm_separator) return false;
            if (!answered_separator.empty()) separator = answered_separator;
            last = answered_last;
            position = answered_position;
            return true;
        };
        result.choose_direction = [] { return DIRECTION_CHOICE::source_first; };
        result.set_busy = [this](bool on) {
            busy += on ? 1 : -1;
            max_busy = std::max(max_busy, busy);
        };
        return result;
    }
};

inline MESSAGE error(std::string text, std::string caption) {
    return {std::move(text), std::move(caption), MESSAGE_ICON::error};
}

}  // namespace qelt::testing
