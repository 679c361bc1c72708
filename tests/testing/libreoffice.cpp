#include "testing/libreoffice.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace qelt::testing {
namespace {

std::string quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

}  // namespace

std::string text_seen_by_libreoffice(const TempDir& work, const std::filesystem::path& document) {
    const std::string command = "soffice -env:UserInstallation=file://" + (work / "profile").string() +
                                " --headless --norestore --convert-to 'txt:Text (encoded):UTF8' --outdir " +
                                quoted(work / "text") + " " + quoted(document) + " > " + quoted(work / "soffice.log") +
                                " 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << read_file_bytes(work / "soffice.log");
    return read_file_bytes(work / "text" / (document.stem().string() + ".txt"));
}

}  // namespace qelt::testing
