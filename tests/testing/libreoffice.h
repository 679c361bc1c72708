#pragma once
// Reading documents back through LibreOffice (headless, with its own profile in the folder).

#include <filesystem>
#include <string>

#include "testing/temp_dir.h"

namespace qelt::testing {

// Whether soffice is on the PATH (tests that need it skip without it).
bool libreoffice_installed();

// Runs soffice headless in `folder` with the folder's own profile and the given arguments; its
// output goes to the folder's "soffice.log". On failure the test fails with that output and the
// result is false. Runs take turns across the machine: a start costs a processor for seconds and
// half a gigabyte, and several at once beside the window tests stretch those tests' waits.
bool run_libreoffice(const std::filesystem::path& folder, const std::string& arguments);

// The document's text as LibreOffice reads it (UTF-8 plain text); the conversion's profile, text
// and log go into the folder. A failed conversion is a test failure with LibreOffice's output.
std::string text_seen_by_libreoffice(const TempDir& work, const std::filesystem::path& document);

// A CSV file (UTF-8, comma, double quotes) opened in LibreOffice Calc with its first `columns`
// columns as text and saved again as LibreOffice writes CSV (UTF-8, every text cell quoted); the
// path of the saved file in the folder.
std::filesystem::path csv_saved_by_libreoffice(const TempDir& work, const std::filesystem::path& csv, int columns);

}  // namespace qelt::testing
