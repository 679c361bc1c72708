// Documents that cannot be opened: each refusal says why, and none costs the memory or the wait
// that the file asks for. A document damaged anywhere is refused whole, naming the damaged part,
// so that nothing is translated or exported from a document that was not read whole.

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "formats/excel/xlsx_test_workbooks.h"
#include "formats/powerpoint/pptx_test_documents.h"
#include "formats/word/docx_test_documents.h"
#include "office/ooxml_package.h"
#include "office/xml_document.h"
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
        std::string error;
    };
    const Case cases[] = {
        {"main part of 1 GiB of spaces",
         with_entries(sound, {testing::deflated_repeat_entry("word/document.xml", ' ', kGiB)}), std::string(kPackageTooLarge)},
        {"two headers of 600 MB each",
         with_entries(testing::make_docx(two_headers),
                      {testing::deflated_repeat_entry("word/header1.xml", ' ', 600 << 20),
                       testing::deflated_repeat_entry("word/header2.xml", ' ', 600 << 20)}),
         std::string(kPackageTooLarge)},
        {"main part declares more than 4 GiB", with_entries(sound, {zip64}), too_large_part_message("word/document.xml")},
        {"main part is not well-formed",
         with_entries(sound, {testing::deflated_entry("word/document.xml", "<w:document><w:body>")}),
         damaged_part_message("word/document.xml")},
        {"main part's stream cut short",
         with_entries(sound, {[] {
                          testing::ZIP_TEST_ENTRY entry = testing::deflated_entry("word/document.xml", std::string(5000, 'x'));
                          entry.data.resize(entry.data.size() / 2);
                          return entry;
                      }()}),
         damaged_part_message("word/document.xml")},
        {"end record pointing at no directory", cut_directory, std::string(kPackageDamaged)},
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

// The processor of a document kind, opening bytes from a file; the error text it gives.
using OPEN_DOCUMENT = std::function<std::string(const testing::TempDir&, const std::string&)>;

struct DOCUMENT_KIND {
    const char* fixture;
    OPEN_DOCUMENT open;
};

const DOCUMENT_KIND kDocumentKinds[] = {
    {"office/libreoffice.docx",
     [](const testing::TempDir& folder, const std::string& bytes) {
         std::string error;
         testing::open_docx(folder, bytes, error);
         return error;
     }},
    {"office/libreoffice.pptx",
     [](const testing::TempDir& folder, const std::string& bytes) {
         std::string error;
         testing::open_pptx(folder, bytes, error);
         return error;
     }},
    {"office/libreoffice.xlsx",
     [](const testing::TempDir& folder, const std::string& bytes) {
         std::string error;
         testing::open_xlsx(folder, bytes, error);
         return error;
     }},
    {"office/powerpoint/lo-features.pptx",
     [](const testing::TempDir& folder, const std::string& bytes) {
         std::string error;
         testing::open_pptx(folder, bytes, error);
         return error;
     }},
};

struct DAMAGED_VARIANT {
    std::string name;
    std::string bytes;
    std::string error;  // empty: any refusal
};

bool is_xml_part(std::string_view name) { return name.ends_with(".xml") || name.ends_with(".rels"); }

// The position of the first byte after the XML declaration, if there is one.
std::size_t after_declaration(const std::string& xml) {
    const std::size_t end = xml.starts_with("<?xml") ? xml.find("?>") : std::string::npos;
    return end == std::string::npos ? 0 : end + 2;
}

// The first attribute after the root's start tag whose name has a prefix other than "xml" and
// "xmlns": where its name starts and where its value ends; none when there is none.
std::optional<std::pair<std::size_t, std::size_t>> prefixed_attribute(const std::string& xml, std::size_t root) {
    for (std::size_t equals = xml.find("=\"", xml.find('>', root)); equals != std::string::npos;
         equals = xml.find("=\"", equals + 2)) {
        std::size_t name = equals;
        while (name > 0 && xml[name - 1] != ' ')
            --name;
        const std::string_view attribute = std::string_view(xml).substr(name, equals - name);
        const std::size_t close = xml.find('"', equals + 2);
        if (close == std::string::npos)
            return std::nullopt;
        if (attribute.find(':') != std::string_view::npos && !attribute.starts_with("xml"))
            return std::pair{name, close + 1};
    }
    return std::nullopt;
}

// Ways of breaking an XML part that leave its entry sound: a byte of a text or an attribute value
// inverted, an attribute left without its value, the last tag left open; in a part that declares
// namespaces, an attribute whose prefix lost its declaration (one letter changed) and an
// attribute given twice.
std::vector<std::pair<std::string, std::string>> broken_xml(const std::string& xml) {
    std::vector<std::pair<std::string, std::string>> broken;
    const std::size_t start = after_declaration(xml);
    const std::size_t root = xml.find('<', start);
    if (root != std::string::npos && xml.substr(root, xml.find('>', root) - root).find(" xmlns") != std::string::npos)
        if (const auto attribute = prefixed_attribute(xml, root)) {
            std::string undeclared = xml;
            undeclared[attribute->first] = 'Q';
            broken.emplace_back("undeclared prefix", std::move(undeclared));
            std::string twice = xml;
            twice.insert(attribute->second, " " + xml.substr(attribute->first, attribute->second - attribute->first));
            broken.emplace_back("attribute given twice", std::move(twice));
        }
    std::size_t text = start;
    while (text < xml.size() && !(xml[text] == '>' && text + 1 < xml.size() && std::isalpha(static_cast<unsigned char>(xml[text + 1]))))
        ++text;
    if (text + 1 >= xml.size())
        text = xml.find("=\"", start);
    if (text != std::string::npos && text + 2 < xml.size()) {
        std::string inverted = xml;
        inverted[text + 1] = static_cast<char>(~inverted[text + 1]);
        broken.emplace_back("byte of a text inverted", std::move(inverted));
    }
    if (const std::size_t equals = xml.find('=', start); equals != std::string::npos) {
        std::string no_value = xml;
        no_value[equals] = ' ';
        broken.emplace_back("attribute without its value", std::move(no_value));
    }
    if (const std::size_t last = xml.rfind('>'); last != std::string::npos) {
        std::string open = xml;
        open[last] = ' ';
        broken.emplace_back("last tag left open", std::move(open));
    }
    return broken;
}

// Variants of a sound package, each damaged in one place: cut short, a byte of an entry's stored
// data inverted (the entry's CRC-32 no longer matches), and each XML part broken.
std::vector<DAMAGED_VARIANT> damaged_variants(const std::string& sound) {
    std::vector<DAMAGED_VARIANT> variants;
    for (const std::size_t kept : {sound.size() / 4, sound.size() / 2, sound.size() - 1})
        variants.push_back({"cut to " + std::to_string(kept) + " bytes", sound.substr(0, kept), ""});
    CZipArchive archive;
    EXPECT_TRUE(open_zip_archive(archive, reinterpret_cast<const std::uint8_t*>(sound.data()), sound.size()));
    for (const ZIP_DIRECTORY_ENTRY& entry : archive.entries()) {
        const std::uint32_t stored_size = zip_u32(entry.central_header + 20);
        if (stored_size == 0)
            continue;
        std::string inverted = sound;
        const std::size_t at = static_cast<std::size_t>(entry.entry_data->data - archive.data()) + stored_size / 2;
        inverted[at] = static_cast<char>(~inverted[at]);
        variants.push_back({"stored byte inverted in " + entry.name, std::move(inverted), damaged_part_message(entry.name)});
    }
    for (const testing::ZIP_TEST_ENTRY& entry : entries_of(sound)) {
        if (!is_xml_part(entry.name))
            continue;
        std::vector<std::uint8_t> content;
        EXPECT_TRUE(archive.read_entry_by_name(content, entry.name));
        for (auto& [how, xml] : broken_xml(std::string(content.begin(), content.end())))
            variants.push_back({how + " in " + entry.name, with_entries(sound, {testing::deflated_entry(entry.name, xml)}),
                                damaged_part_message(entry.name)});
    }
    return variants;
}

TEST(DamagedDocuments, DamageAnywhereRefusesTheWholeDocument) {
    for (const DOCUMENT_KIND& kind : kDocumentKinds) {
        SCOPED_TRACE(kind.fixture);
        const std::string sound = testing::read_file_bytes(testing::test_data_dir() / kind.fixture);
        testing::TempDir folder;
        ASSERT_EQ(kind.open(folder, sound), "");
        const std::vector<DAMAGED_VARIANT> variants = damaged_variants(sound);
        EXPECT_GT(variants.size(), 20u);
        for (const DAMAGED_VARIANT& variant : variants) {
            SCOPED_TRACE(variant.name);
            const std::string error = kind.open(folder, variant.bytes);
            if (variant.error.empty())
                EXPECT_NE(error, "");
            else
                EXPECT_EQ(error, variant.error);
        }
    }
}

// The broken parts that the documents above are refused for are what an XML reader refuses too:
// xmllint reads each sound part of the fixtures without a word and refuses each of its broken
// forms.
TEST(DamagedDocuments, BrokenPartsAreRefusedByXmllintToo) {
    testing::TempDir folder;
    const std::filesystem::path part = folder / "part.xml";
    const std::filesystem::path errors = folder / "errors.txt";
    // xmllint reports a namespace error without failing: any report counts as a refusal.
    const auto xmllint_reads = [&](const std::string& xml) {
        testing::write_file_bytes(part, xml);
        const int status = std::system(("xmllint --noout '" + part.string() + "' 2> '" + errors.string() + "'").c_str());
        return status == 0 && testing::read_file_bytes(errors).empty();
    };
    for (const DOCUMENT_KIND& kind : kDocumentKinds) {
        SCOPED_TRACE(kind.fixture);
        const std::string sound = testing::read_file_bytes(testing::test_data_dir() / kind.fixture);
        CZipArchive archive;
        ASSERT_TRUE(open_zip_archive(archive, reinterpret_cast<const std::uint8_t*>(sound.data()), sound.size()));
        for (const ZIP_DIRECTORY_ENTRY& entry : archive.entries()) {
            if (!is_xml_part(entry.name))
                continue;
            SCOPED_TRACE(entry.name);
            std::vector<std::uint8_t> content;
            ASSERT_TRUE(archive.read_entry(content, entry));
            const std::string xml(content.begin(), content.end());
            EXPECT_TRUE(xmllint_reads(xml));
            for (const auto& [how, broken] : broken_xml(xml)) {
                SCOPED_TRACE(how);
                EXPECT_FALSE(xmllint_reads(broken));
            }
        }
    }
}

// Nesting too deep to parse is damage too, and the refusal names the part: a workbook whose
// strings cannot be read has no text to offer, but it is not "nothing to translate".
TEST(DamagedDocuments, AStringsPartNestedTooDeepIsNamed) {
    std::string nested;
    for (int level = 0; level < kMaxXmlDepth + 2; ++level) nested += "<si>";
    for (int level = 0; level < kMaxXmlDepth + 2; ++level) nested += "</si>";
    const std::string sound = testing::read_file_bytes(testing::test_data_dir() / "office/libreoffice.xlsx");
    const std::string deep = with_entries(
        sound, {testing::deflated_entry("xl/sharedStrings.xml", "<sst xmlns=\"http://schemas.openxmlformats.org/"
                                                                 "spreadsheetml/2006/main\">" + nested + "</sst>")});
    testing::TempDir folder;
    std::string error;
    testing::open_xlsx(folder, deep, error);
    EXPECT_EQ(error, damaged_part_message("xl/sharedStrings.xml"));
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
