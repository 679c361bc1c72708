#pragma once
// Reading documents back through LibreOffice (headless, with its own profile in the folder).

#include <filesystem>
#include <string>

#include "testing/temp_dir.h"

namespace qelt::testing {

// The document's text as LibreOffice reads it (UTF-8 plain text); the conversion's profile, text
// and log go into the folder. A failed conversion is a test failure with LibreOffice's output.
std::string text_seen_by_libreoffice(const TempDir& work, const std::filesystem::path& document);

// A CSV file (UTF-8, comma, double quotes) opened in LibreOffice Calc with its first `columns`
// columns as text and saved again as LibreOffice writes CSV (UTF-8, every text cell quoted); the
// path of the saved file in the folder.
std::filesystem::path csv_saved_by_libreoffice(const TempDir& work, const std::filesystem::path& csv, int columns);

}  // namespace qelt::testing
