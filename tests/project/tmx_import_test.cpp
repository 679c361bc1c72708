/*
 * Checks how TMX text becomes source and target text pairs for a translation project. Small
 * builders put together TMX text, or re-encode it, and the tests hand the result to the importer
 * as a file, as UTF-8 or UTF-16 text in memory, or through the call that passes out views. The
 * pairs and the error text are then compared with exact expectations. Where the project's
 * languages do not settle which codes to use, the importer asks a chooser, so the tests pass
 * either one that records and answers or one that fails the test. Larger generated files cover
 * reading in two parts, progress reports and stopping.
 */
#include "project/tmx_import.h"

#include <gtest/gtest.h>

#include <iconv.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "office/xml_document.h"
#include "project/project_file.h"
#include "testing/held_read.h"
#include "testing/language_ids.h"
#include "testing/named_pipe.h"
#include "testing/temp_dir.h"
#include "textcore/utf8.h"

namespace qelt {
namespace {

using testing::TempDir;

using testing::CHINESE;
using testing::ENGLISH;

// Expected word for word for text that breaks the markup rules: open elements, wrong closing tags,
// unquoted attributes, CDATA, or nesting that goes too deep.
constexpr const char* UNRECOGNISED = "无法识别的TMX文件。";
// Expected when the markup can be read but offers no two languages to choose from, for example
// when the units stand outside the body or there is one code in the whole file.
constexpr const char* NOTHING = "没有可导入的内容。";

using PAIRS = std::vector<TEXT_PAIR>;

// Stands in for the language-code dialog: remembers what it was offered and answers as told.
struct RECORDING_CHOOSER {
    bool called = false;
    std::vector<std::u16string> offered;
    // No expected preselection is -9, so a chooser that was not called cannot pass for one that
    // was offered index 0.
    int offered_source = -9;
    int offered_target = -9;
    std::optional<std::pair<int, int>> answer;  // none: the user cancels

    // The function returned holds a pointer to this object, so the object must stay in place and
    // alive until the import returns. The two int references work both ways: on entry they hold
    // the preselected indexes, which are recorded first, and then the answer overwrites them.
    // Without an answer they are left as they came.
    TmxLanguageChooser chooser() {
        return [this](const std::vector<std::u16string>& codes, int& source, int& target) {
            called = true;
            offered = codes;
            offered_source = source;
            offered_target = target;
            if (!answer) return false;
            source = answer->first;
            target = answer->second;
            return true;
        };
    }
};

// A chooser that fails the test when the choice should have been automatic.
TmxLanguageChooser no_question() {
    // ADD_FAILURE does not end the test, so the function still has to return. It returns false,
    // which the importer takes as a cancelled choice.
    return [](const std::vector<std::u16string>&, int&, int&) {
        ADD_FAILURE() << "the languages should have been chosen without asking";
        return false;
    };
}

// Expected pairs in the tests therefore read {English, Chinese}, whatever order the variants have
// in the file.
std::unique_ptr<CProjectFile> english_to_chinese_project() {
    return new_project_file(PROJECT_TRANSLATION, ENGLISH, CHINESE);
}

// The body text goes in unescaped, so tests can pass broken markup. The part before it is the same
// for each body, which lets a test find the offset of "<tmx" from an empty file.
std::string tmx(std::string_view body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tmx version=\"1.4\"><header srclang=\"EN-US\"/><body>" +
           std::string(body) + "</body></tmx>\n";
}

// Both texts go in as they are, so they can hold inline elements, references or invalid bytes. The
// result starts with the four characters "<tu>"; some tests cut them off with substr(4) to put
// another opening tag or a further variant in front.
std::string unit(std::string_view english, std::string_view chinese) {
    return "<tu><tuv xml:lang=\"EN-US\"><seg>" + std::string(english) + "</seg></tuv><tuv xml:lang=\"ZH-CN\"><seg>" +
           std::string(chinese) + "</seg></tuv></tu>";
}

// Writes the low byte of each unit first: U+4E2D becomes 2D 4E. A declaration in the text is left
// alone, so the file still says UTF-8, and the importer has to see from the bytes that it is
// UTF-16.
std::string utf16le(std::string_view utf8, bool with_mark) {
    std::string bytes = with_mark ? "\xFF\xFE" : "";
    for (const char16_t unit : utf8_view_to_wide(utf8)) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

// Brings the result of the UTF-16 import into the form of the UTF-8 one, so that both can be
// compared with the same expected list.
PAIRS narrow(const std::vector<WIDE_TEXT_PAIR>& pairs) {
    PAIRS result;
    for (const auto& [source, target] : pairs) result.emplace_back(wide_to_utf8(source), wide_to_utf8(target));
    return result;
}

// A file written by a translation tool: a header with properties, a third language, inline
// codes, references, notes and a comment; one unit lacks its translation.
const std::string kToolFile =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE tmx SYSTEM \"tmx14.dtd\">\n"
    "<tmx version=\"1.4\">\n"
    "  <header creationtool=\"x\" srclang=\"EN-US\"><prop type=\"x-note\">not a unit</prop></header>\n"
    "  <body>\n"
    "    <!-- first unit -->\n"
    "    <tu tuid=\"1\">\n"
    "      <prop type=\"x-context\">menu</prop>\n"
    "      <note>a note</note>\n"
    "      <tuv xml:lang=\"EN-US\"><seg>Hello <bpt i=\"1\">&lt;b&gt;</bpt>world<ept i=\"1\">&lt;/b&gt;</ept>!</seg></tuv>\n"
    "      <tuv xml:lang=\"de-DE\"><seg>Hallo Welt!</seg></tuv>\n"
    "      <tuv xml:lang=\"ZH-CN\"><seg>你好，<ph x=\"1\">&lt;br/&gt;</ph>世界！</seg></tuv>\n"
    "    </tu>\n"
    "    <tu><tuv xml:lang=\"EN-US\"><seg>Fish &amp; chips &#x4E2D;&#20013;</seg></tuv>"
    "<tuv xml:lang=\"ZH-CN\"><seg>炸鱼&amp;薯条</seg></tuv></tu>\n"
    "    <tu><tuv xml:lang=\"EN-US\"><seg>No translation</seg></tuv><tuv xml:lang=\"ZH-CN\"><seg>  </seg></tuv></tu>\n"
    "    <tu><tuv xml:lang=\"EN-US\"><seg>Two lines\n"
    "          of text</seg></tuv><tuv xml:lang=\"ZH-CN\"><seg><?pi x?>两行<!-- c -->文本</seg></tuv></tu>\n"
    "  </body>\n"
    "</tmx>\n";

// Three pairs from four units: the Chinese of the third unit is two spaces, which trim to nothing,
// so the unit is dropped. The contents of bpt, ept and ph are left out, both forms of reference
// give the same character, and the line break inside a segment stays while the indentation after
// it goes.
const PAIRS kToolFilePairs = {
    {"Hello world!", "你好，世界！"},
    {"Fish & chips 中中", "炸鱼&薯条"},
    {"Two lines\nof text", "两行文本"},
};

// The tool file in another encoding: its declaration names it, and it holds only characters that
// encoding has.
std::string in_encoding(const char* encoding, std::string_view text) {
    // A byte-order mark at the start of the text is converted with the rest, which is how callers
    // get UTF-16BE with a mark.
    std::string declared(text);
    const std::string utf8_declaration = "encoding=\"UTF-8\"";
    // The text must hold the UTF-8 declaration spelled just so. Otherwise find returns npos and
    // replace throws.
    declared.replace(declared.find(utf8_declaration), utf8_declaration.size(),
                     "encoding=\"" + std::string(encoding) + "\"");
    iconv_t cd = iconv_open(encoding, "UTF-8");
    // iconv_open reports an encoding it does not know as -1 cast to its handle type, not as null.
    EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
    // Room for the worst case: an ASCII byte becomes two bytes in UTF-16BE, and a GB18030
    // character takes at most four. With less room iconv would stop early and return -1.
    std::string out(declared.size() * 4, '\0');
    char* in = declared.data();
    std::size_t in_left = declared.size();
    char* put = out.data();
    std::size_t out_left = out.size();
    // iconv moves both pointers and lowers both counts as it goes. A character the target encoding
    // lacks also ends in -1, so the text must keep to characters that each encoding tested has.
    EXPECT_NE(iconv(cd, &in, &in_left, &put, &out_left), static_cast<std::size_t>(-1));
    iconv_close(cd);
    // What iconv left unused is cut off: of 400 bytes with 150 left over, the first 250 are the
    // file.
    out.resize(out.size() - out_left);
    return out;
}

// A DTD with an internal subset: skipped whole, its entities are not expanded.
std::string with_internal_subset(std::string text) {
    // The subset put in below holds '>' characters and a quoted seg before its closing "]>". A
    // reader that ended the DOCTYPE at the first '>' would take the rest of the subset for
    // content.
    const std::string doctype = "<!DOCTYPE tmx SYSTEM \"tmx14.dtd\">";
    text.replace(text.find(doctype), doctype.size(),
                 "<!DOCTYPE tmx SYSTEM \"tmx14.dtd\" [\n  <!ENTITY company \"<seg>x</seg>\">\n"
                 "  <!ATTLIST tu tuid CDATA #IMPLIED>\n]>");
    return text;
}

// The pairs read_tmx_file_pairs hands over, copied out of the views while they live; none when
// it fails (and then it must not have handed any over).
std::optional<PAIRS> read_as_views(const CProjectFile& project, const std::filesystem::path& path,
                                   const TmxLanguageChooser& choose, std::string& error) {
    // An empty optional means that nothing was handed over, while an optional with an empty list
    // means a successful import without pairs. Tests compare with std::nullopt to tell the two
    // apart.
    std::optional<PAIRS> read;
    const bool ok = read_tmx_file_pairs(
        project, path, choose,
        [&read](std::vector<TMX_TEXT_PAIR>&& views) {
            EXPECT_FALSE(read.has_value()) << "handed over twice";
            // Builds strings from the views inside the callback, since the views need not live
            // beyond it.
            read.emplace(views.begin(), views.end());
        },
        error);
    // Ties the return value to the callback: success without a call, or a call followed by
    // failure, is reported in each test that reads this way.
    EXPECT_EQ(ok, read.has_value());
    return read;
}

TEST(TmxImport, EveryEncodingGivesTheSamePairs) {
    struct Case {
        const char* name;
        std::string bytes;
    };
    // The cases reach the right decoder in different ways: by a mark, by the byte pattern of
    // UTF-16 without a mark, or by the name in the declaration, which may be in lower case. The
    // pairs expected are the same for all.
    const Case cases[] = {
        {"UTF-8", kToolFile},
        {"UTF-8 with byte-order mark", "\xEF\xBB\xBF" + kToolFile},
        {"UTF-16LE with byte-order mark", utf16le(kToolFile, true)},
        {"UTF-16LE without byte-order mark", utf16le(kToolFile, false)},
        {"UTF-16BE with byte-order mark", in_encoding("UTF-16BE", "\xEF\xBB\xBF" + kToolFile)},
        {"UTF-16BE without byte-order mark", in_encoding("UTF-16BE", kToolFile)},
        {"GB18030", in_encoding("GB18030", kToolFile)},
        {"gbk in lower case", in_encoding("gbk", kToolFile)},
        {"EUC-CN", in_encoding("EUC-CN", kToolFile)},
        {"internal DTD subset", with_internal_subset(kToolFile)},
    };
    const auto project = english_to_chinese_project();
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::write_file_bytes(dir / "memory.tmx", c.bytes);
        // Both outputs start with old contents, so the checks below also show that a successful
        // import replaces the pairs and clears the error.
        PAIRS pairs = {{"left", "over"}};
        std::string error = "left over";
        EXPECT_TRUE(import_tmx_file(*project, dir / "memory.tmx", no_question(), pairs, error));
        EXPECT_EQ(error, "");
        EXPECT_EQ(pairs, kToolFilePairs);
        // Joined, decoded and plain texts alike, as views.
        EXPECT_EQ(read_as_views(*project, dir / "memory.tmx", no_question(), error), kToolFilePairs);
        EXPECT_EQ(error, "");
    }
}

// A file of 10,000 units, over a megabyte, so that it is read in two parts where there are two
// processors. Every unit has English and Chinese; French comes only in the last quarter, so its
// code is first used by the second part. Some English texts are joined around inline codes, some
// hold references. `middle` stands in the body where the middle of the text falls: the two halves
// are padded to the same length around it.
struct LARGE_TMX {
    std::string text;
    // One pair for each unit, in document order, as an English to Chinese import should give them.
    PAIRS english_chinese;
    // Only the units from 7,500 on have French, so this holds 2,500 pairs. Units without French
    // must drop out of an English to French import.
    PAIRS english_french;
};

LARGE_TMX large_tmx(std::string_view middle, std::string_view ending = "</body></tmx>\n") {
    constexpr int kUnits = 10'000;
    LARGE_TMX file;
    // The first half opens the document and the second closes it, so neither is well formed by
    // itself. A part read alone has to be judged together with the other.
    std::string halves[2] = {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tmx version=\"1.4\"><header srclang=\"en-US\"/>"
                             "<body>\n",
                             ""};
    for (int i = 0; i < kUnits; ++i) {
        const std::string number = std::to_string(i);
        std::string english = "Unit " + number;
        std::string expected = english;
        // Multiples of 7 are tested first, so unit 35 gets the inline codes although 5 divides it
        // too. Unit 7 reads "Hello world! 7" after the import, unit 5 "Fish & chips 5", and unit 1
        // stays "Unit 1".
        if (i % 7 == 0) {
            english = "Hello <bpt i=\"1\">&lt;b&gt;</bpt>world<ept i=\"1\">&lt;/b&gt;</ept>! " + number;
            expected = "Hello world! " + number;
        } else if (i % 5 == 0) {
            english = "Fish &amp; chips " + number;
            expected = "Fish & chips " + number;
        }
        // The second half names Chinese first, so its own order of codes differs from the file's.
        const bool second_half = i >= kUnits / 2;
        const std::string english_variant = "<tuv xml:lang=\"en-US\"><seg>" + english + "</seg></tuv>";
        const std::string chinese_variant = "<tuv xml:lang=\"zh-CN\"><seg>单元" + number + "</seg></tuv>";
        std::string& half = halves[second_half ? 1 : 0];
        half += "<tu>" + (second_half ? chinese_variant + english_variant : english_variant + chinese_variant);
        // The expected pair has English first in both halves, so a part that mixed up its own
        // numbering of the codes with the file's would show up as swapped or wrong texts.
        file.english_chinese.emplace_back(expected, "单元" + number);
        if (i >= kUnits * 3 / 4) {
            half += "<tuv xml:lang=\"fr-FR\"><seg>Unité " + number + "</seg></tuv>";
            file.english_french.emplace_back(expected, "Unité " + number);
        }
        half += "</tu>\n";
    }
    // The ending has to be added before the lengths are compared, because it counts as part of the
    // second half.
    halves[1] += ending;
    // The shorter half is filled with spaces on the side facing the middle, and the longer one
    // gets none. With halves of 600 and 750 bytes, 150 spaces follow the first, and `middle`
    // starts at byte 750. The spaces stand between units in the body and add no text. Lengths are
    // counted in UTF-8 bytes.
    const std::size_t length = std::max(halves[0].size(), halves[1].size());
    halves[0].append(length - halves[0].size(), ' ');
    halves[1].insert(0, length - halves[1].size(), ' ');
    file.text = halves[0] + std::string(middle) + halves[1];
    return file;
}

// Wherever the middle falls (between units, in a comment that holds a unit, on a unit inside an
// element that is skipped), in either encoding, a large file gives what a small one would: every
// unit in order, and a code first used late in the file.
TEST(TmxImport, LargeFilesGiveEveryUnitWhereverTheirMiddleFalls) {
    struct Case {
        const char* name;
        std::string middle;
    };
    // The two filled middles hold something that looks like a unit to a reader that starts in
    // their midst. Neither may add a pair: one is commented out, the other sits inside a group and
    // not directly in the body.
    const Case cases[] = {
        {"between units", ""},
        {"in a comment", "<!-- <tu><tuv xml:lang=\"en-US\"><seg>not a unit</seg></tuv></tu> -->\n"},
        {"in a skipped element",
         "<group><tu><tuv xml:lang=\"en-US\"><seg>skipped</seg></tuv><tuv xml:lang=\"zh-CN\"><seg>跳过</seg></tuv></tu>"
         "</group>\n"},
    };
    const auto project = english_to_chinese_project();
    // With English on both sides the file's one English code fits source and target alike, so the
    // importer cannot choose by itself and has to ask.
    const auto english_only = new_project_file(PROJECT_TRANSLATION, ENGLISH, ENGLISH);
    TempDir dir;
    for (const Case& c : cases) {
        const LARGE_TMX file = large_tmx(c.middle);
        for (const bool utf16 : {false, true}) {
            SCOPED_TRACE(::testing::Message() << c.name << (utf16 ? " in UTF-16" : " in UTF-8"));
            testing::write_file_bytes(dir / "large.tmx", utf16 ? utf16le(file.text, true) : file.text);
            PAIRS pairs;
            std::string error;
            ASSERT_TRUE(import_tmx_file(*project, dir / "large.tmx", no_question(), pairs, error)) << error;
            // Compared inside EXPECT_TRUE, so a failure says that the lists differ without
            // printing pairs.
            EXPECT_TRUE(pairs == file.english_chinese);
            EXPECT_TRUE(read_as_views(*project, dir / "large.tmx", no_question(), error) == file.english_chinese);

            // English into English takes the user's choice: English into French.
            RECORDING_CHOOSER chooser;
            // Indexes into the sorted list checked below: 0 is en-US and 1 is fr-FR.
            chooser.answer = {{0, 1}};
            ASSERT_TRUE(import_tmx_file(*english_only, dir / "large.tmx", chooser.chooser(), pairs, error)) << error;
            // The codes come sorted, not in order of appearance: fr-FR stands before zh-CN
            // although the file first uses it in unit 7,500. Reading in two parts must not show in
            // this list.
            EXPECT_EQ(chooser.offered, (std::vector<std::u16string>{u"en-US", u"fr-FR", u"zh-CN"}));
            // `pairs` still held the Chinese pairs of the import before, so this also shows that
            // they were replaced and not added to.
            EXPECT_TRUE(pairs == file.english_french);
        }
    }
}

// UTF-16 files tell how far their reading got as UTF-8 ones do: held at a report inside the file,
// the bar stands there, and let through the pairs are those of the file and the bar ends full.
TEST(TmxImport, Utf16FilesTellHowFarTheirReadingGot) {
    const LARGE_TMX file = large_tmx("");
    const auto project = english_to_chinese_project();
    TempDir dir;
    const std::pair<const char*, std::string> encodings[] = {
        {"UTF-16LE", utf16le(file.text, true)}, {"UTF-16BE", in_encoding("UTF-16BE", "\xEF\xBB\xBF" + file.text)}};
    for (const auto& [name, bytes] : encodings) {
        SCOPED_TRACE(name);
        testing::write_file_bytes(dir / "large.tmx", bytes);
        // These are declared before the held read because its function writes to them by
        // reference, and locals are destroyed in reverse order.
        PAIRS pairs;
        std::string error;
        bool read_ok = false;
        testing::CHeldRead read([&](const READ_STEP& step) {
            // Wraps the step in the importer's progress type. Its answer must be passed back,
            // since that is how a read learns whether to go on.
            const TmxReadProgress reading = [&step](std::size_t done, std::size_t size) { return step(done, size); };
            read_ok = read_tmx_file_pairs(
                *project, dir / "large.tmx", no_question(),
                [&pairs](std::vector<TMX_TEXT_PAIR>&& views) {
                    // Copies each text into a string while the views are still valid.
                    for (const auto& [source, target] : views) pairs.emplace_back(source, target);
                },
                error, reading);
        });
        ASSERT_TRUE(read.wait_held());
        // A UTF-16 file of n bytes holds n / 2 units of text. The total must be larger than that,
        // so a bar that counted units as if they were the size fails here.
        EXPECT_GT(read.progress().total(), bytes.size() / 2);
        // Has to come before the checks below, because read_ok, error and pairs are set by the
        // reading that is held until now.
        read.finish();
        ASSERT_TRUE(read_ok) << error;
        EXPECT_TRUE(pairs == file.english_chinese);
        EXPECT_EQ(read.progress().position(), read.progress().total());
    }
}

// Stopped while held at a step inside the file, a read in any encoding, on one thread or two,
// ends there: it fails, hands over no pair, and the bar never reaches the end.
TEST(TmxImport, AReadStoppedInsideTheFileHandsOverNothing) {
    const LARGE_TMX file = large_tmx("");
    const auto project = english_to_chinese_project();
    TempDir dir;
    const std::pair<const char*, std::string> encodings[] = {
        {"UTF-8", file.text},
        {"UTF-16LE", utf16le(file.text, true)},
        {"UTF-16BE", in_encoding("UTF-16BE", "\xEF\xBB\xBF" + file.text)}};
    for (const auto& [name, bytes] : encodings) {
        SCOPED_TRACE(name);
        testing::write_file_bytes(dir / "large.tmx", bytes);
        bool used = false;
        std::string error;
        // Starts as true, so the check for false below holds only if the read really ran and
        // returned failure.
        bool read_ok = true;
        testing::CHeldRead read([&](const READ_STEP& step) {
            read_ok = read_tmx_file_pairs(
                *project, dir / "large.tmx", no_question(), [&used](std::vector<TMX_TEXT_PAIR>&&) { used = true; },
                error, step);
        });
        ASSERT_TRUE(read.wait_held());
        // Called while the read is held inside the file, after wait_held. Stopping sooner or later
        // would not test a stop in the midst of reading.
        read.stop();
        EXPECT_FALSE(read_ok);
        EXPECT_FALSE(used);
        // A stopped read says so in the error text, unlike a cancelled language choice, which
        // leaves it empty.
        EXPECT_EQ(error, "已中断读取文件。");
        EXPECT_LT(read.progress().position(), read.progress().total());
    }
}

// A fault in either half fails the whole file, as it does when one thread reads it.
TEST(TmxImport, LargeFilesWithAFaultInEitherHalfAreRefused) {
    std::string early_fault = large_tmx("").text;
    // Breaks the closing tag of unit 0. The new tag is as long as the old one, so both halves keep
    // their length and the middle stays where it was.
    early_fault.replace(early_fault.find("</tu>"), 5, "</tv>");
    // In order: the root is left open at the end, a wrong closing tag comes in the first unit, and
    // the body is closed under a wrong name. The first and last faults lie in the second half, the
    // other in the first.
    const std::string cases[] = {large_tmx("", "</body>\n").text, early_fault, large_tmx("", "</bdy></tmx>\n").text};
    const auto project = english_to_chinese_project();
    for (const std::string& text : cases) {
        PAIRS pairs;
        std::string error;
        EXPECT_FALSE(import_tmx_utf8(*project, text, no_question(), pairs, error));
        EXPECT_EQ(error, UNRECOGNISED);
    }
}

// Latin-1 has no Chinese: its own letters come through, and nothing stored is invalid UTF-8.
TEST(TmxImport, LegacyEncodingsAreConvertedAndUnknownOnesNamed) {
    const auto project = english_to_chinese_project();
    TempDir dir;
    // The substr drops the UTF-8 declaration that tmx() writes, so the Latin-1 one is the only one
    // in the file. The literal "\xE7" "a" is split because 'a' is a hexadecimal digit and would
    // otherwise be read as part of the escape.
    const std::string latin1 = "<?xml version='1.0' encoding='ISO-8859-1'?>" +
                               tmx(unit("Caf\xE9 cr\xE8me", "\xE7" "a")).substr(tmx("").find("<tmx"));
    testing::write_file_bytes(dir / "latin1.tmx", latin1);
    PAIRS pairs;
    std::string error;
    ASSERT_TRUE(import_tmx_file(*project, dir / "latin1.tmx", no_question(), pairs, error)) << error;
    EXPECT_EQ(pairs, (PAIRS{{"Café crème", "ça"}}));

    // tmx() adds a second declaration after this one. The encoding at the very start of the file
    // is the one that counts and is named in the message.
    testing::write_file_bytes(dir / "unknown.tmx", "<?xml version=\"1.0\" encoding=\"x-klingon\"?>" + tmx(unit("a", "甲")));
    EXPECT_FALSE(import_tmx_file(*project, dir / "unknown.tmx", no_question(), pairs, error));
    EXPECT_EQ(error, "不支持TMX文件的编码“x-klingon”。");
    // The pair of the Latin-1 import was still in the list, so a failed import must have cleared
    // it.
    EXPECT_TRUE(pairs.empty());

    // To iconv a suffix such as "//IGNORE" is an option that drops characters it cannot convert.
    // The importer must refuse the whole name and not let a file set such options.
    testing::write_file_bytes(dir / "suffix.tmx",
                              "<?xml version=\"1.0\" encoding=\"GB18030//IGNORE\"?>" + tmx(unit("a", "甲")));
    EXPECT_FALSE(import_tmx_file(*project, dir / "suffix.tmx", no_question(), pairs, error));
    EXPECT_EQ(error, "不支持TMX文件的编码“GB18030//IGNORE”。");

    // A cancelled choice hands nothing over and has no error to show.
    testing::write_file_bytes(dir / "other.tmx",
                              "<tmx><body><tu><tuv lang=\"xx\"><seg>a</seg></tuv><tuv lang=\"yy\"><seg>b</seg></tuv>"
                              "</tu></body></tmx>");
    RECORDING_CHOOSER cancelling;
    EXPECT_EQ(read_as_views(*project, dir / "other.tmx", cancelling.chooser(), error), std::nullopt);
    EXPECT_TRUE(cancelling.called);
    // The message of the refused file before was still in `error`, so empty means that the
    // cancelled import cleared it.
    EXPECT_EQ(error, "");

    // The converted text outlives the views handed over.
    EXPECT_EQ(read_as_views(*project, dir / "latin1.tmx", no_question(), error), (PAIRS{{"Café crème", "ça"}}));
    EXPECT_EQ(read_as_views(*project, dir / "unknown.tmx", no_question(), error), std::nullopt);
    EXPECT_EQ(error, "不支持TMX文件的编码“x-klingon”。");
}

// Bytes that are not UTF-8 in a file that says it is (or says nothing) become U+FFFD: the
// memory never holds invalid text.
TEST(TmxImport, InvalidUtf8BecomesReplacementCharacters) {
    const auto project = english_to_chinese_project();
    TempDir dir;
    struct Case {
        const char* name;
        std::string english;
        std::string chinese;
        PAIRS expected;
    };
    // Each broken run becomes one U+FFFD, not each byte. B2 cannot start a character and E8 lacks
    // its following bytes, so they give two. E4 B8 is one character cut short and gives one. ED A0
    // 80 is a surrogate written as three bytes and gives one for all three. Valid text and
    // references next to them are decoded as usual.
    const Case cases[] = {
        {"GB18030 bytes without declaration", "tea", "\xB2\xE8", {{"tea", "\xEF\xBF\xBD\xEF\xBF\xBD"}}},
        {"cut sequence", "a\xE4\xB8", "甲", {{"a\xEF\xBF\xBD", "甲"}}},
        {"surrogate", "\xED\xA0\x80x", "甲", {{"\xEF\xBF\xBDx", "甲"}}},
        {"with a reference", "\xFF &amp; b", "甲", {{"\xEF\xBF\xBD & b", "甲"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::write_file_bytes(dir / "bad.tmx", tmx(unit(c.english, c.chinese)));
        PAIRS pairs;
        std::string error;
        ASSERT_TRUE(import_tmx_file(*project, dir / "bad.tmx", no_question(), pairs, error)) << error;
        EXPECT_EQ(pairs, c.expected);
    }
}

TEST(TmxImport, Utf16TextInMemoryGivesTheSamePairs) {
    const auto project = english_to_chinese_project();
    std::vector<WIDE_TEXT_PAIR> pairs;
    std::string error;
    // The text still declares UTF-8 although it is passed as UTF-16 units, so the declaration must
    // have no effect here.
    ASSERT_TRUE(import_tmx_utf16(*project, utf8_view_to_wide(kToolFile), no_question(), pairs, error));
    EXPECT_EQ(narrow(pairs), kToolFilePairs);
}

// Each says what is wrong with the file; a named pipe is refused at once, not waited on.
TEST(TmxImport, FilesThatCannotBeOpened) {
    const auto project = english_to_chinese_project();
    TempDir dir;
    testing::write_file_bytes(dir / "empty.tmx", "");
    // Opening a named pipe for reading normally waits until a writer opens it, so an importer that
    // opened the path without looking at its kind would hang here.
    const testing::CNamedPipe pipe(dir / "pipe.tmx");
    struct Case {
        std::filesystem::path file;
        std::string error;
    };
    // Each message holds the full path, so the expected texts are built from the temporary
    // directory at run time.
    const Case cases[] = {
        {dir / "empty.tmx", "文件为空：“" + (dir / "empty.tmx").string() + "”"},
        {dir / "missing.tmx", "找不到文件“" + (dir / "missing.tmx").string() + "”"},
        {dir.path(), "这是文件夹，不是文件：“" + dir.path().string() + "”"},
        {pipe.path(), "不是普通文件：“" + pipe.path().string() + "”"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        PAIRS pairs;
        std::string error;
        EXPECT_FALSE(import_tmx_file(*project, c.file, no_question(), pairs, error));
        EXPECT_EQ(error, c.error);
        // Runs the same path through the other entry point. `error` still holds the first message,
        // which must come out the same again.
        EXPECT_EQ(read_as_views(*project, c.file, no_question(), error), std::nullopt);
        EXPECT_EQ(error, c.error);
    }
    EXPECT_FALSE(pipe.released_a_reader());
}

TEST(TmxImport, RefusedFiles) {
    struct Case {
        const char* name;
        std::string text;
        const char* error;
    };
    // Broken markup gives UNRECOGNISED, while readable markup without two languages inside tmx and
    // body gives NOTHING. Two of the refusals are easy to miss: a space before the '>' of a
    // closing tag is an error, though one after "</" is accepted, and a CDATA section fails the
    // whole file and not just its segment.
    const Case cases[] = {
        {"whitespace only", " \r\n\t ", UNRECOGNISED},
        {"prolog only", "<?xml version=\"1.0\"?>\n<!-- nothing -->\n", UNRECOGNISED},
        {"text before the root", "tmx", UNRECOGNISED},
        {"root left open", "<tmx><body>", UNRECOGNISED},
        {"closing tag with a space", tmx("<tu><tuv xml:lang=\"EN-US\"><seg>a</seg ></tuv></tu>"), UNRECOGNISED},
        {"closing tag of another element", tmx("<tu></tuv>"), UNRECOGNISED},
        {"attribute without quote", tmx("<tu><tuv xml:lang=EN-US><seg>a</seg></tuv></tu>"), UNRECOGNISED},
        {"attribute value not closed", "<tmx a=\"1>", UNRECOGNISED},
        {"attribute without name", "<tmx =\"1\"/>", UNRECOGNISED},
        {"comment not closed", "<tmx><!-- x -></tmx>", UNRECOGNISED},
        {"processing instruction not closed", "<?xml version=\"1.0\"><tmx/>", UNRECOGNISED},
        {"CDATA section", tmx(unit("<![CDATA[a]]>", "甲")), UNRECOGNISED},
        {"empty element name", "< >", UNRECOGNISED},
        {"root is not tmx", "<tmx2><body>" + unit("a", "甲") + "</body></tmx2>", NOTHING},
        {"units outside the body", "<tmx>" + unit("a", "甲") + "</tmx>", NOTHING},
        {"one language only", tmx("<tu><tuv xml:lang=\"EN-US\"><seg>a</seg></tuv></tu>"), NOTHING},
        {"no units", tmx(""), NOTHING},
    };
    const auto project = english_to_chinese_project();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PAIRS pairs;
        std::string error;
        EXPECT_FALSE(import_tmx_utf8(*project, c.text, no_question(), pairs, error));
        EXPECT_EQ(error, c.error);
        EXPECT_TRUE(pairs.empty());
    }
}

TEST(TmxImport, WellFormedVariantsOfMarkup) {
    struct Case {
        const char* name;
        std::string text;
        PAIRS expected;
    };
    // Oddities that must not fail the import. In the attribute case substr(4) cuts the "<tu>" of
    // the unit, so that "<tu x=\"1>2\">" can take its place. Two segs in one variant are joined
    // with a space, giving "a b", while a seg inside another element is skipped. "<TU>" is not a
    // tu, so only the unit with b is left.
    const Case cases[] = {
        {"self-closing elements and single quotes",
         "<tmx><header/><body><tu><tuv xml:lang='EN-US'><seg>a</seg><note/></tuv>"
         "<tuv lang=\"ZH-CN\"><seg>甲</seg></tuv></tu></body></tmx>",
         {{"a", "甲"}}},
        {"attribute without value and spaces around =",
         "<tmx><body><tu><tuv checked xml:lang = \"EN-US\"><seg>a</seg></tuv>"
         "<tuv xml:lang=\"ZH-CN\"><seg>甲</seg></tuv></tu></body></tmx>",
         {{"a", "甲"}}},
        {"'>' inside an attribute value", tmx(unit("a", "甲") + "<tu x=\"1>2\">" + unit("b", "乙").substr(4)),
         {{"a", "甲"}, {"b", "乙"}}},
        {"closing tag with a space after </", tmx("<tu><tuv xml:lang=\"EN-US\"><seg>a</ seg></tuv>"
                                                  "<tuv xml:lang=\"ZH-CN\"><seg>甲</seg></tuv></tu>"),
         {{"a", "甲"}}},
        {"nothing after the root is read", tmx(unit("a", "甲")) + "<unclosed", {{"a", "甲"}}},
        {"seg out of place is skipped",
         tmx("<tu><tuv xml:lang=\"EN-US\"><seg>a</seg><seg>b</seg></tuv><tuv xml:lang=\"ZH-CN\"><x><seg>乙</seg></x>"
             "<seg>甲</seg></tuv></tu>"),
         {{"a b", "甲"}}},
        {"names compared with case",
         tmx("<TU><tuv xml:lang=\"EN-US\"><seg>a</seg></tuv><tuv xml:lang=\"ZH-CN\"><seg>甲</seg></tuv></TU>" +
             unit("b", "乙")),
         {{"b", "乙"}}},
    };
    const auto project = english_to_chinese_project();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PAIRS pairs;
        std::string error;
        EXPECT_TRUE(import_tmx_utf8(*project, c.text, no_question(), pairs, error)) << error;
        EXPECT_EQ(pairs, c.expected);
    }
}

TEST(TmxImport, SegmentTextsAreDecodedAndJoined) {
    struct Case {
        const char* name;
        std::string english;
        std::string expected;
    };
    // Text inside inline elements is dropped at any depth. Where that leaves two letters side by
    // side a space keeps them apart, "a" and "e" giving "a e", while "world" and "!" join
    // directly. A decimal reference of five digits such as 20013 (4E2D in hexadecimal) is decoded,
    // one of six stays as written. "&amp;lt;" is decoded once to "&lt;" and not on to "<". A line
    // break keeps its own form, \n or \r\n.
    const Case cases[] = {
        {"inline elements leave their content out", "Hello <bpt i=\"1\">{b}</bpt>world<ept i=\"1\">{/b}</ept>!",
         "Hello world!"},
        {"nested inline elements", "a<hi>b<sub>c</sub>d</hi>e", "a e"},
        {"hexadecimal and decimal references", "&#x4E2D;&#20013;", "中中"},
        {"six decimal digits stay", "&#200130;", "&#200130;"},
        {"decoded once only", "&amp;lt;", "&lt;"},
        {"line breaks stay, indentation goes", "one\n    two\r\n\tthree", "one\ntwo\r\nthree"},
        {"leading and trailing whitespace trimmed", " \n a b \r\n", "a b"},
    };
    const auto project = english_to_chinese_project();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PAIRS pairs;
        std::string error;
        ASSERT_TRUE(import_tmx_utf8(*project, tmx(unit(c.english, "甲")), no_question(), pairs, error)) << error;
        ASSERT_EQ(pairs.size(), 1u);
        // Only the source side varies; the target is the same plain character in each case.
        EXPECT_EQ(pairs[0].first, c.expected);
    }
}

TEST(TmxImport, VariantsOfOneLanguageAreJoined) {
    const auto project = english_to_chinese_project();
    // The second English variant comes after the Chinese one, so texts have to be gathered by
    // language over the whole unit. They are joined in document order with a space.
    const std::string text = tmx(
        "<tu><tuv xml:lang=\"EN-US\"><seg>Hello</seg></tuv><tuv xml:lang=\"ZH-CN\"><seg>你好</seg></tuv>"
        "<tuv xml:lang=\"EN-US\"><seg>world</seg></tuv></tu>");
    PAIRS pairs;
    std::string error;
    ASSERT_TRUE(import_tmx_utf8(*project, text, no_question(), pairs, error));
    EXPECT_EQ(pairs, (PAIRS{{"Hello world", "你好"}}));
}

TEST(TmxImport, UnitsWithoutBothSidesAreDropped) {
    const auto project = english_to_chinese_project();
    // Five units, none with text on both sides once trimmed. Both codes do occur in the file, so
    // the languages are settled without a question and the import succeeds with an empty list. A
    // file with just one code fails instead, with the message NOTHING.
    const std::string text = tmx(unit("a", "") + unit("", "乙") + unit("c", " \n ") +
                                 "<tu><tuv xml:lang=\"EN-US\"><seg>d</seg></tuv></tu><tu><tuv xml:lang=\"ZH-CN\">"
                                 "<seg>丁</seg></tuv></tu>");
    PAIRS pairs;
    std::string error;
    EXPECT_TRUE(import_tmx_utf8(*project, text, no_question(), pairs, error)) << "an import without pairs succeeds";
    EXPECT_EQ(error, "");
    EXPECT_TRUE(pairs.empty());
}

TEST(TmxImport, DuplicatePairsStayInDocumentOrder) {
    const auto project = english_to_chinese_project();
    PAIRS pairs;
    std::string error;
    // The unit with b comes twice and must stay twice: the importer neither sorts nor merges
    // pairs.
    ASSERT_TRUE(import_tmx_utf8(*project, tmx(unit("b", "乙") + unit("a", "甲") + unit("b", "乙")), no_question(),
                                pairs, error));
    EXPECT_EQ(pairs, (PAIRS{{"b", "乙"}, {"a", "甲"}, {"b", "乙"}}));
}

TEST(TmxImport, LanguageAttributes) {
    const auto project = english_to_chinese_project();
    struct Case {
        const char* name;
        std::string text;
        PAIRS expected;
    };
    // In the first case lang stands before xml:lang, so the order of the attributes must not
    // decide. In the last, substr(4) drops the "<tu>" of the unit so that the French variant
    // stands in the same unit, ahead of the other two.
    const Case cases[] = {
        {"xml:lang wins over lang",
         tmx("<tu><tuv lang=\"de-DE\" xml:lang=\"EN-US\"><seg>a</seg></tuv><tuv xml:lang=\"ZH-CN\"><seg>甲</seg>"
             "</tuv></tu>"),
         {{"a", "甲"}}},
        {"a variant without code contributes nothing",
         tmx("<tu><tuv><seg>x</seg></tuv><tuv xml:lang=\"EN-US\"><seg>a</seg></tuv><tuv xml:lang=\"ZH-CN\">"
             "<seg>甲</seg></tuv></tu>"),
         {{"a", "甲"}}},
        {"a third language is ignored",
         tmx("<tu><tuv xml:lang=\"fr-FR\"><seg>x</seg></tuv>" + unit("a", "甲").substr(4)),
         {{"a", "甲"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PAIRS pairs;
        std::string error;
        ASSERT_TRUE(import_tmx_utf8(*project, c.text, no_question(), pairs, error)) << error;
        EXPECT_EQ(pairs, c.expected);
    }
}

// A unit per code, each with the text "t<code>".
std::string units_in(const std::vector<std::string>& codes) {
    // All variants go into a single tu, so two chosen codes make exactly one pair: "en" and "zh"
    // give "ten" and "tzh".
    std::string body = "<tu>";
    for (const std::string& code : codes)
        body += "<tuv xml:lang=\"" + code + "\"><seg>t" + code + "</seg></tuv>";
    return tmx(body + "</tu>");
}

TEST(TmxImport, PreselectionOfTheLanguageDialog) {
    struct Case {
        const char* name;
        std::uint16_t source_language;
        std::vector<std::string> codes;
        std::vector<std::u16string> offered;  // in code order: upper case before lower case
        int source;
        int target;
    };
    // A side whose language is known gets its first matching code, and an unknown side gets the
    // first code the other side does not hold. In the first case ZH-CN is the target at 0, so the
    // source becomes 1 (de-DE), not "en" at 2. Two codes that match one side, even if they differ
    // only in case, stay separate entries and force the question. When source and target are the
    // same language, both get the same index.
    const Case cases[] = {
        {"source unknown, target first", ENGLISH, {"en", "de-DE", "ZH-CN"}, {u"ZH-CN", u"de-DE", u"en"}, 1, 0},
        {"source unknown, target later", ENGLISH, {"ZH-CN", "DE"}, {u"DE", u"ZH-CN"}, 0, 1},
        {"source first, target unknown", ENGLISH, {"EN-US", "zh"}, {u"EN-US", u"zh"}, 0, 1},
        {"source later, target unknown", ENGLISH, {"EN-US", "DE"}, {u"DE", u"EN-US"}, 1, 0},
        {"neither known", ENGLISH, {"en", "zh"}, {u"en", u"zh"}, 0, 1},
        {"another region of the source", ENGLISH, {"en-GB", "zh-cn"}, {u"en-GB", u"zh-cn"}, 0, 1},
        {"the source in two cases", ENGLISH, {"EN-US", "en-US", "zh-CN"}, {u"EN-US", u"en-US", u"zh-CN"}, 0, 2},
        {"two codes of the source language", ENGLISH, {"EN-US", "en-us", "ZH-CN"}, {u"EN-US", u"ZH-CN", u"en-us"},
         0, 1},
        {"one code for both languages", CHINESE, {"ZH-CN", "de"}, {u"ZH-CN", u"de"}, 0, 0},
        {"attribute values are not decoded", ENGLISH, {"&#69;N-US", "ZH-CN"}, {u"&#69;N-US", u"ZH-CN"}, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The target is Chinese in each case; only the source language varies.
        const auto project = new_project_file(PROJECT_TRANSLATION, c.source_language, CHINESE);
        RECORDING_CHOOSER chooser;
        PAIRS pairs;
        std::string error;
        // The chooser has no answer and so cancels. The import fails by design, and what counts is
        // what it offered before that.
        EXPECT_FALSE(import_tmx_utf8(*project, units_in(c.codes), chooser.chooser(), pairs, error));
        EXPECT_EQ(error, "") << "a cancelled choice shows no message";
        EXPECT_TRUE(chooser.called);
        EXPECT_EQ(chooser.offered, c.offered);
        EXPECT_EQ(chooser.offered_source, c.source);
        EXPECT_EQ(chooser.offered_target, c.target);
    }
}

// Other tools write "en-US" and "zh-CN"; language tags compare without case, so such a file needs
// no question.
TEST(TmxImport, StandardCodesInAnyCaseNeedNoQuestion) {
    const auto project = english_to_chinese_project();
    // The first element names the pair type, and the braces after it take the same type.
    for (const auto& [english, chinese] : {std::pair{"en-US", "zh-CN"}, {"En-Us", "zh-cn"}, {"EN-US", "ZH-cn"}}) {
        SCOPED_TRACE(english);
        PAIRS pairs;
        std::string error;
        ASSERT_TRUE(import_tmx_utf8(*project, units_in({english, chinese}), no_question(), pairs, error)) << error;
        // The text of each variant repeats its code as written, so the pairs show which variants
        // were taken: "ten-US" and "tzh-CN" in the first round.
        EXPECT_EQ(pairs, (PAIRS{{std::string("t") + english, std::string("t") + chinese}}));
    }
}

TEST(TmxImport, ChosenCodesSelectTheTexts) {
    const auto project = english_to_chinese_project();
    RECORDING_CHOOSER chooser;
    chooser.answer = {{2, 1}};  // "en" to "de-DE"
    PAIRS pairs;
    std::string error;
    ASSERT_TRUE(import_tmx_utf8(*project, units_in({"en", "de-DE", "ZH-CN"}), chooser.chooser(), pairs, error));
    // Indexes count in the sorted list ZH-CN, de-DE, en, not in the order of the document. The
    // user's choice also wins over ZH-CN, which matches the project's target.
    EXPECT_EQ(pairs, (PAIRS{{"ten", "tde-DE"}}));
}

TEST(TmxImport, ChoicesOutsideTheListCountAsCancel) {
    const auto project = english_to_chinese_project();
    // Two codes make 0 and 1 the valid indexes, so 2 lies just past the end and -1 just before the
    // start. One bad index is enough to discard the choice, even if the other is valid.
    for (const auto& answer : {std::pair{0, 2}, std::pair{-1, 0}}) {
        RECORDING_CHOOSER chooser;
        chooser.answer = answer;
        PAIRS pairs;
        std::string error;
        EXPECT_FALSE(import_tmx_utf8(*project, units_in({"en", "zh"}), chooser.chooser(), pairs, error));
        EXPECT_EQ(error, "");
        EXPECT_TRUE(pairs.empty());
    }
}

// Inline elements nested inside a segment: the root, body, tu, tuv and seg take five levels.
std::string nested_segment(int inline_depth) {
    // With a depth of 2 the English text is "<hi><hi>a</hi></hi>b". The "a" is inline content and
    // is left out, so "b" is all that remains, whatever the depth.
    std::string english = "a";
    for (int i = 0; i < inline_depth; ++i) english = "<hi>" + english + "</hi>";
    return tmx(unit(english + "b", "甲"));
}

TEST(TmxImport, NestingDepthIsLimited) {
    const auto project = english_to_chinese_project();
    PAIRS pairs;
    std::string error;
    // Five levels around the text plus kMaxXmlDepth - 5 inline ones reach the limit exactly, which
    // is still accepted. One more, below, goes over it and fails the whole file.
    EXPECT_TRUE(import_tmx_utf8(*project, nested_segment(kMaxXmlDepth - 5), no_question(), pairs, error)) << error;
    EXPECT_EQ(pairs, (PAIRS{{"b", "甲"}}));

    EXPECT_FALSE(import_tmx_utf8(*project, nested_segment(kMaxXmlDepth - 4), no_question(), pairs, error));
    EXPECT_EQ(error, UNRECOGNISED);
}

TEST(TmxImport, DeeplyNestedFileIsRefused) {
    const auto project = english_to_chinese_project();
    std::string text;
    // A million elements opened and none closed. A reader that called itself for each level
    // without a limit would run out of stack here, so the depth limit has to end the reading
    // early, for UTF-8 and UTF-16 alike.
    for (int i = 0; i < 1'000'000; ++i) text += "<tmx>";
    PAIRS pairs;
    std::string error;
    EXPECT_FALSE(import_tmx_utf8(*project, text, no_question(), pairs, error));
    EXPECT_EQ(error, UNRECOGNISED);
    std::vector<WIDE_TEXT_PAIR> wide_pairs;
    EXPECT_FALSE(import_tmx_utf16(*project, utf8_view_to_wide(text), no_question(), wide_pairs, error));
    EXPECT_EQ(error, UNRECOGNISED);
}

// Files written by translate-toolkit's po2tmx (tests/data/project/tmx/generate.sh).
const PAIRS kCatalogPairs = {
    {"Open file", "打开文件"},
    {"Save <b>all</b> files & exit", "保存<b>所有</b>文件并退出"},
    {"A long message that runs over two lines of the catalogue.", "一条跨越目录中两行的长消息。"},
    {"Quit", "退出"},
    {"One file", "%d 个文件"},
    {"Price: 5 €, \"quoted\" 'text'", "价格：5 欧元，“引号”‘文本’"},
};

std::filesystem::path fixture(std::string_view name) { return testing::test_data_dir() / "project/tmx" / name; }

TEST(TmxImport, FileOfAnotherToolWithCodesTheProjectKnows) {
    const auto project = english_to_chinese_project();
    PAIRS pairs;
    std::string error;
    ASSERT_TRUE(import_tmx_file(*project, fixture("po2tmx_project_codes.tmx"), no_question(), pairs, error)) << error;
    EXPECT_EQ(pairs, kCatalogPairs);
}

TEST(TmxImport, FileOfAnotherToolInEveryEncoding) {
    const std::string file = testing::read_file_bytes(fixture("po2tmx_default_codes.tmx"));
    // Ends the test here if the fixture is missing or empty, before the imports below fail for a
    // less obvious reason.
    ASSERT_FALSE(file.empty());
    const auto project = english_to_chinese_project();
    TempDir dir;
    for (const std::string& bytes : {file, "\xEF\xBB\xBF" + file, utf16le(file, true)}) {
        testing::write_file_bytes(dir / "catalog.tmx", bytes);
        // A new chooser for each encoding, so the codes recorded come from this round's import.
        RECORDING_CHOOSER chooser;
        // Source is index 0, "en", and target is index 1, "zh-CN".
        chooser.answer = {{0, 1}};
        PAIRS pairs;
        std::string error;
        ASSERT_TRUE(import_tmx_file(*project, dir / "catalog.tmx", chooser.chooser(), pairs, error)) << error;
        // The tool's "en" is not among the codes English recognises.
        EXPECT_EQ(chooser.offered, (std::vector<std::u16string>{u"en", u"zh-CN"}));
        EXPECT_EQ(pairs, kCatalogPairs);
    }
}

// A project memory written by OmegaT (generate.sh): TMX 1.4 with inline bpt/ept elements, and
// TMX 1.1 with "lang" codes and OmegaT's own tags kept as text.
TEST(TmxImport, ProjectMemoriesOfAnotherTool) {
    struct Case {
        const char* file;
        PAIRS expected;
    };
    // Both files give the same four units. In the first the tags are inline elements and leave the
    // text. In the second they are part of the segment text, so they must come through, and "Open
    // the <b0>File</b0> menu." keeps them on both sides of the pair.
    const Case cases[] = {
        {"omegat_level2.tmx",
         {{"Fish & chips cost 5 €.", "炸鱼薯条售价 5 欧元。"},
          {"Help", "帮助"},
          {"Open the File menu.", "打开文件菜单。"},
          {"Press Save to keep your work.", "按保存以保留您的工作。"}}},
        {"omegat_tags_as_text.tmx",
         {{"Fish & chips cost 5 €.", "炸鱼薯条售价 5 欧元。"},
          {"Help", "帮助"},
          {"Open the <b0>File</b0> menu.", "打开<b0>文件</b0>菜单。"},
          {"Press <i0>Save</i0> to keep your work.", "按<i0>保存</i0>以保留您的工作。"}}},
    };
    const auto project = english_to_chinese_project();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        PAIRS pairs;
        std::string error;
        ASSERT_TRUE(import_tmx_file(*project, fixture(c.file), no_question(), pairs, error)) << error;
        EXPECT_EQ(pairs, c.expected);
        EXPECT_EQ(read_as_views(*project, fixture(c.file), no_question(), error), c.expected);
    }
}

}  // namespace
}  // namespace qelt
