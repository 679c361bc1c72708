#pragma once
// Translation memories exchanged as TMX: the file's units become (source, target) pairs in the
// project's two languages. The language codes of the file are matched to the project's languages
// where the language supports recognise them, and chosen by the user otherwise.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "text/text_pair.h"

namespace qelt {

class CProjectFile;

// The user's choice of the file's source and target codes, in place of the language-code dialog:
// the codes in the order offered, the preselected indices in, the chosen ones out. False when the
// user cancels; indices outside the list count as a cancel.
using TmxLanguageChooser = std::function<bool(const std::vector<std::u16string>& codes, int& source, int& target)>;

using WIDE_TEXT_PAIR = std::pair<std::u16string, std::u16string>;

// Reads a TMX file in UTF-8 or UTF-16 (either byte order, with or without byte-order mark), or in
// the legacy encoding its XML declaration names (converted through iconv; an unknown one is
// refused by name). Bytes that are not valid in UTF-8 become U+FFFD. `pairs` is cleared first.
// True when the file was read and a pair of languages chosen, even with no pair left; false with
// an error text to show under kImportFileCaption, or with an empty error when the user cancelled
// the choice.
bool import_tmx_file(const CProjectFile& project, const std::filesystem::path& path,
                     const TmxLanguageChooser& choose, std::vector<TEXT_PAIR>& pairs, std::string& error);
// Told now and then how many bytes of a file's text are read, out of all of them, from the
// reading threads, possibly from two at once. False asks the read to stop: it then fails.
using TmxReadProgress = std::function<bool(std::size_t read, std::size_t size)>;
// The same over the bytes of such a file, telling `reading` how far it got.
bool import_tmx_bytes(const CProjectFile& project, std::string_view bytes, const TmxLanguageChooser& choose,
                      std::vector<TEXT_PAIR>& pairs, std::string& error, const TmxReadProgress& reading = {});

// The same over text already in memory, without byte-order mark.
bool import_tmx_utf8(const CProjectFile& project, std::string_view text, const TmxLanguageChooser& choose,
                     std::vector<TEXT_PAIR>& pairs, std::string& error);
bool import_tmx_utf16(const CProjectFile& project, std::u16string_view text, const TmxLanguageChooser& choose,
                      std::vector<WIDE_TEXT_PAIR>& pairs, std::string& error);

// Reads a TMX file as import_tmx_file does and, when that succeeds, hands its pairs to `use` as
// views into the mapped file where a text needs neither decoding nor joining, so that a large file
// is not copied text by text; the views live only while `use` runs.
// `reading`, when given, is told how far the reading of the file's text got, whatever its encoding.
using TMX_TEXT_PAIR = std::pair<std::string_view, std::string_view>;
using TmxPairsUse = std::function<void(std::vector<TMX_TEXT_PAIR>&& pairs)>;
bool read_tmx_file_pairs(const CProjectFile& project, const std::filesystem::path& path,
                         const TmxLanguageChooser& choose, const TmxPairsUse& use, std::string& error,
                         const TmxReadProgress& reading = {});

}  // namespace qelt
