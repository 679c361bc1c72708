#pragma once
// Reading the real text the shipped models are trained from: compressed manual pages stripped
// of their typesetting requests, Hunspell word lists, and code-page conversion.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace qelt::tools {

// The whole content of a gzip-compressed (or plain) file; empty when it cannot be read.
std::string read_gzip_file(const std::filesystem::path& file);

// The running text of a manual page: requests and comments dropped, font and character
// escapes removed, macro arguments kept.
std::string strip_man_page(std::string_view source);

bool is_valid_utf8(std::string_view text);

// The text in another encoding; characters the target cannot hold are left out.
std::string convert_from_utf8(std::string_view text, const char* encoding);

// The words of a Hunspell dictionary (the part before "/" of every line after the count).
std::vector<std::string> read_hunspell_words(const std::filesystem::path& dic_file);

// Regular files below folder whose name ends in suffix, sorted by path. Links are left out, so
// no text is read twice (and none lands both in training and in the held-out part).
std::vector<std::filesystem::path> list_files(const std::filesystem::path& folder, std::string_view suffix);

}  // namespace qelt::tools
