// Word documents that cannot be opened: each refusal says why, and none costs the memory or the
// wait that the file asks for.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "formats/word/docx_test_documents.h"
#include "office/ooxml_package.h"
#include "testing/named_pipe.h"
#include "testing/peak_memory.h"
#include "testing/stored_zip.h"
#include "base/zip_archive.h"

namespace qelt {
namespace {

constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;

// The entries of a package made by make_docx, to be changed by a test and packed again.
std::vector<testing::ZIP_TEST_ENTRY> entries_of(const std::string& package) {
    CZipArchive archive;
    EXPECT_TRUE(open_zip_archive(archive, reinterpret_cast<const std::uint8_t*>(package.data()), package.size()));
    std::vector<testing::ZIP_TEST_ENTRY> entries;
    for (const ZIP_DIRECTORY_ENTRY& entry : archive.entries()) {
        std::vector<std::uint8_t> bytes;
        EXPECT_TRUE(archive.read_entry(bytes, entry));
        entries.push_back(testing::deflated_entry(entry.name, std::string(bytes.begin(), bytes.end())));
    }
    return entries;
}

// The package with the named entries replaced.
std::string with_entries(const std::string& package, const std::vector<testing::ZIP_TEST_ENTRY>& replacements) {
    std::vector<testing::ZIP_TEST_ENTRY> entries = entries_of(package);
    for (const testing::ZIP_TEST_ENTRY& replacement : replacements) {
        for (testing::ZIP_TEST_ENTRY& entry : entries) {
            if (entry.name == replacement.name) entry = replacement;
        }
    }
    return testing::make_zip(entries);
}

TEST(DamagedDocuments, PackagesThatUnpackTooFarOrAreBrokenAreRefusedAsDamaged) {
    const std::string sound = testing::make_docx(testing::paragraph_xml({testing::run_xml("Text.")}));
    testing::DOCX_PARTS two_headers;
    two_headers.body = testing::paragraph_xml({testing::run_xml("Text.")});
    two_headers.headers = {testing::paragraph_xml({testing::run_xml("One.")}),
                           testing::paragraph_xml({testing::run_xml("Two.")})};
    testing::ZIP_TEST_ENTRY zip64 = testing::deflated_entry("word/document.xml", std::string(1000, '\0'));
    zip64.uncompressed_size = 0xFFFFFFFF;
    std::string cut_directory = with_entries(sound, {});
    cut_directory.resize(cut_directory.size() - 40);
    cut_directory += "PK\5\6" + std::string(18, '\0');
    struct Case {
        const char* name;
        std::string bytes;
        std::string_view error;
    };
    const Case cases[] = {
        {"main part of 1 GiB of spaces",
         with_entries(sound, {testing::deflated_repeat_entry("word/document.xml", ' ', kGiB)}), kPackageTooLarge},
        {"two headers of 600 MB each",
         with_entries(testing::make_docx(two_headers),
                      {testing::deflated_repeat_entry("word/header1.xml", ' ', 600 << 20),
                       testing::deflated_repeat_entry("word/header2.xml", ' ', 600 << 20)}),
         kPackageTooLarge},
        {"main part declares more than 4 GiB", with_entries(sound, {zip64}), kPackageTooLarge},
        {"main part is not well-formed",
         with_entries(sound, {testing::deflated_entry("word/document.xml", "<w:document><w:body>")}), kPackageDamaged},
        {"main part's stream cut short",
         with_entries(sound, {[] {
                          testing::ZIP_TEST_ENTRY entry = testing::deflated_entry("word/document.xml", std::string(5000, 'x'));
                          entry.data.resize(entry.data.size() / 2);
                          return entry;
                      }()}),
         kPackageDamaged},
        {"end record pointing at no directory", cut_directory, kPackageDamaged},
        {"sound package", sound, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempDir folder;
        std::string error;
        const testing::CPeakMemory memory;
        testing::open_docx(folder, c.bytes, error);
        EXPECT_EQ(error, c.error);
        EXPECT_LT(memory.growth(), std::uint64_t{100} << 20);
    }
}

TEST(DamagedDocuments, FilesThatAreNoDocumentsSayWhat) {
    testing::TempDir folder;
    testing::write_file_bytes(folder / "empty.docx", "");
    const testing::CNamedPipe pipe(folder / "pipe.docx");
    struct Case {
        std::filesystem::path file;
        std::string error;
    };
    const Case cases[] = {
        {folder / "empty.docx", "文件为空：“" + (folder / "empty.docx").string() + "”"},
        {folder / "missing.docx", "找不到文件“" + (folder / "missing.docx").string() + "”"},
        {folder.path(), "这是文件夹，不是文件：“" + folder.path().string() + "”"},
        {pipe.path(), "不是普通文件：“" + pipe.path().string() + "”"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        CDocxFormatProcessor processor(&testing::full_stop_splitter());
        std::uint32_t options = 0;
        EXPECT_EQ(processor.open_file(c.file, options), c.error);
    }
    EXPECT_FALSE(pipe.released_a_reader());
}

}  // namespace
}  // namespace qelt
