#include "testing/libreoffice.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace qelt::testing {
namespace {

std::string quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

// Runs soffice headless with the folder's own profile; its output goes to the folder's log.
void run_soffice(const TempDir& work, const std::string& arguments) {
    const std::string command = "soffice -env:UserInstallation=file://" + (work / "profile").string() +
                                " --headless --norestore " + arguments + " > " + quoted(work / "soffice.log") + " 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << read_file_bytes(work / "soffice.log");
}

}  // namespace

std::string text_seen_by_libreoffice(const TempDir& work, const std::filesystem::path& document) {
    run_soffice(work, "--convert-to 'txt:Text (encoded):UTF8' --outdir " + quoted(work / "text") + " " + quoted(document));
    return read_file_bytes(work / "text" / (document.stem().string() + ".txt"));
}

std::filesystem::path csv_saved_by_libreoffice(const TempDir& work, const std::filesystem::path& csv, int columns) {
    // Import: comma, double quote, UTF-8 (76), from line 1, each column as text (format 2).
    std::string import_options = "CSV:44,34,76,1,";
    for (int column = 1; column <= columns; ++column)
        import_options += (column > 1 ? "/" : "") + std::to_string(column) + "/2";
    // Export: the same separators and character set, every text cell quoted.
    const std::string export_options = "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,true,false";
    run_soffice(work, "--infilter='" + import_options + "' --convert-to '" + export_options + "'" +
                          " --outdir " + quoted(work / "calc") + " " + quoted(csv));
    return work / "calc" / (csv.stem().string() + ".csv");
}

}  // namespace qelt::testing
