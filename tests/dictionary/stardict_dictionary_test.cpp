/*
 * Runs the StarDict dictionary on archives made in memory, on one packed from an installed Debian
 * package and on stored fixture files, and checks the pages it gives. A test hands over just the
 * path of an archive, so a missing file shows up as a failure of open() and not before. Pages are
 * then asked for as resources under "index/" with the word escaped, and compared with text put
 * together from shared pieces of HTML. Two further tests check URL escaping and the language mask
 * on their own.
 */
#include "dictionary/stardict_dictionary.h"

#include <gtest/gtest.h>

#include "dictionary/stardict_fixture.h"
#include "testing/temp_dir.h"

namespace qelt {
namespace {

constexpr std::uint16_t stardict_english = 2;
// A page is head, the type's own style rules, style_end, the paragraphs of the entries and end, in
// that order. Types without rules of their own leave nothing between head and style_end.
constexpr std::string_view head = "<!DOCTYPE html><head><meta charset='utf-8'><style>";
constexpr std::string_view style_end = "p:nth-of-type(1){margin:0;}</style></head><body>";
constexpr std::string_view end = "</body></html>";

std::string headword_line(std::string_view word) {
    return "<span style='font-size:120%;font-weight:bold;'>" + std::string(word) + "</span><br>";
}

class StarDictDictionaryTest : public ::testing::Test {
protected:
    std::shared_ptr<CStarDictDictionary> make(const testing::STARDICT_CONTENT& content,
                                              std::uint16_t language = stardict_english) {
        return make_from_tar(testing::make_tar(testing::make_stardict_members(content)), language);
    }

    // Numbers the files, so dictionaries made in one test read dictionary1.bz2, dictionary2.bz2
    // and so on, and none overwrites another. The tar is taken as bytes, which lets a test pass a
    // changed or broken one.
    std::shared_ptr<CStarDictDictionary> make_from_tar(const std::string& tar,
                                                       std::uint16_t language = stardict_english) {
        const auto file = folder_ / ("dictionary" + std::to_string(++count_) + ".bz2");
        testing::write_file_bytes(file, testing::bzip2_compress(tar));
        REFERENCE_DICTIONARY_INFO info;
        info.flags = REFERENCE_DICTIONARY_STARDICT;
        info.language = language;
        info.location = file.string();
        return make_stardict_dictionary(info);
    }

    // The page of the word, or "(none)".
    static std::string page(CStarDictDictionary& dictionary, std::string_view word) {
        const auto escaped = escape_url_browser_mode(word);
        if (!escaped) return "(no request)";
        const auto resource = dictionary.get_resource(1, "index/" + *escaped);
        if (!resource) return "(none)";
        EXPECT_STREQ(resource->mime_type, "text/html");
        return {resource->content.begin(), resource->content.end()};
    }

    testing::TempDir folder_;
    int count_ = 0;
};

// A failed load is kept as a state of the dictionary: the missing file makes the first open()
// fail, and a sound archive put at the same path afterwards changes nothing, either for open() or
// for a page request.
TEST_F(StarDictDictionaryTest, AnArchiveThatFailsToLoadIsNeverReadAgain) {
    REFERENCE_DICTIONARY_INFO info;
    info.flags = REFERENCE_DICTIONARY_STARDICT;
    info.location = (folder_ / "later.bz2").string();
    const auto dictionary = make_stardict_dictionary(info);
    EXPECT_FALSE(dictionary->is_load_failed());
    EXPECT_FALSE(dictionary->open());
    EXPECT_TRUE(dictionary->is_load_failed());
    testing::write_file_bytes(folder_ / "later.bz2", testing::bzip2_compress(testing::make_tar(
                                                         testing::make_stardict_members({"m", {{"a", "b"}}, {}}))));
    EXPECT_FALSE(dictionary->open());
    EXPECT_EQ(dictionary->get_resource(1, "index/a"), std::nullopt);

    // Here the bzip2 layer is valid and the tar inside isn't, so the failure comes after
    // decompression.
    const auto broken = make_from_tar("not a tar archive");
    EXPECT_FALSE(broken->open());
    EXPECT_TRUE(broken->is_load_failed());
}

// Escaping stops at the question mark: the space before it becomes %20 and the one after it stays.
// UTF-8 bytes are escaped one by one, with lower-case hex digits.
TEST_F(StarDictDictionaryTest, RequestsCarryTheEscapedWord) {
    const auto dictionary = make({"m", {{"a", "b"}}, {}});
    const auto request = dictionary->make_request("dict/", 1, "a b\xe4\xb8\xad?c d");
    ASSERT_TRUE(request);
    EXPECT_EQ(request->url, "client://qelt/dict/index/a%20b%e4%b8%ad?c d");
    EXPECT_EQ(request->after_load_script, "");
    EXPECT_TRUE(dictionary->make_request("", 1, std::string(2083, 'a')));
    EXPECT_FALSE(dictionary->make_request("", 1, std::string(2084, 'a')));
    EXPECT_FALSE(dictionary->make_request("", 1, std::string(695, ' ')));  // 2085 characters escaped
}

// The first letter of the type picks the renderer, as "mg" shows by giving the line break of "m"
// and not that of "g". In "g" text CR and LF in either order make one break and two LFs make two,
// while CR LF CR LF gives one. "h" and "x" entries get no added headword line.
TEST_F(StarDictDictionaryTest, PagesFollowTheTypeOfTheDictionary) {
    struct Case {
        const char* type;
        const char* data;
        std::string body;
    } cases[] = {
        {"m", "  one\r\ntwo <&>", headword_line("w") + "&nbsp;&nbsp;one<br/>two &lt;&amp;&gt;"},
        {"g", "a\r\nb\n\rc\n\nd\r\n\r\ne", headword_line("w") + "a<br>b<br>c<br><br>d<br>e"},
        {"h", "<b>bold</b>", "<b>bold</b>"},
        {"x", "<k>w</k>text", "<span class='key_phrase'>w</span><br><span>text</span>"},
        {"k", "<\xe5\x8d\x95\xe8\xaf\x8d\xe5\x90\x8d\xe7\xa7\xb0>w</\xe5\x8d\x95\xe8\xaf\x8d\xe5\x90\x8d\xe7\xa7\xb0>", ""},
        {"mg", "a\nb", headword_line("w") + "a<br/>b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const auto dictionary = make({c.type, {{"w", c.data}}, {}});
        ASSERT_TRUE(dictionary->open());
        const std::string html = page(*dictionary, "w");
        // The rules of type "x" are cut out of the page itself and put back into the expected
        // text, so this test checks just that they are there. StarDictFixtureTest compares them
        // letter for letter.
        const std::string style = std::string(c.type) == "x" ? std::string(html.substr(head.size(), html.find("p:nth") - head.size())) : "";
        EXPECT_EQ(style.empty(), std::string(c.type) != "x");
        // The empty body in the "k" row stands for no expectation: for that type the frame up to
        // the first paragraph is compared and nothing after it.
        if (std::string(c.type) == "k") {
            EXPECT_TRUE(html.starts_with(std::string(head) + std::string(style_end) + "<p>")) << html;
            continue;
        }
        EXPECT_EQ(html, std::string(head) + style + std::string(style_end) + "<p>" + c.body + "</p>" + std::string(end));
    }
}

// An indexed word whose range doesn't fit the text gives a page without paragraphs, while a word
// not in the index gives no page at all.
TEST_F(StarDictDictionaryTest, EntriesOutsideTheTextAreLeftOut) {
    testing::STARDICT_CONTENT content{"m", {{"inside", "text"}}, {}};
    auto members = testing::make_stardict_members(content);
    // The text is the four bytes of "text". "outside" would end at 2 + 3 = 5, one byte past it,
    // and "huge" at 0x100000010, which a 32-bit sum would wrap to 0x10. Replacing members[1] works
    // because make_stardict_members puts the .idx second. The .ifo still says one word, and the
    // archive has to open all the same.
    members[1].data = testing::make_idx({{"outside", 2, 3}, {"huge", 0xFFFFFFF0u, 0x20}, {"empty", 0, 0}, {"inside", 0, 4}});
    const auto dictionary = make_from_tar(testing::make_tar(members));
    ASSERT_TRUE(dictionary->open());
    const std::string empty_page = std::string(head) + std::string(style_end) + std::string(end);
    EXPECT_EQ(page(*dictionary, "outside"), empty_page);
    EXPECT_EQ(page(*dictionary, "huge"), empty_page);  // offset plus size past 32 bits
    EXPECT_EQ(page(*dictionary, "empty"), empty_page);
    EXPECT_EQ(page(*dictionary, "missing"), "(none)");
}

TEST_F(StarDictDictionaryTest, OnlyIndexPathsWithSoundEscapesGivePages) {
    const auto dictionary = make({"m", {{"a b", "x"}, {"%", "y"}}, {}});
    ASSERT_TRUE(dictionary->open());
    for (const char* path : {"index/a%20b", "index/a b", "index/%25"})
        EXPECT_TRUE(dictionary->get_resource(1, path)) << path;
    // Refused are a path without a word, an escape cut short, one with letters that aren't hex
    // digits, an escaped zero byte and a wrong folder. The last two paths name headwords that
    // exist, so what fails there is the folder, which is compared with its case.
    for (const char* path : {"index", "index/", "index/a%2", "index/a%zzb", "index/a%00b", "other/a%20b", "INDEX/%25"})
        EXPECT_FALSE(dictionary->get_resource(1, path)) << path;
}

// English forms come from the language's support: the case variants of the word are looked up
// after the word's own entry, which always comes first.
TEST_F(StarDictDictionaryTest, OtherFormsOfAnEnglishWordFollowItsOwnEntry) {
    const auto dictionary = make({"m", {{"APPLE", "shout"}, {"Apple", "name"}, {"apple", "fruit"}}, {}});
    ASSERT_TRUE(dictionary->open());
    const auto body = [](std::string_view word, std::string_view text) {
        return "<p>" + headword_line(word) + std::string(text) + "</p>";
    };
    // "apple" comes first although "APPLE" and "Apple" stand before it in the index; the variants
    // follow, with the upper-case form ahead of the capitalised one.
    EXPECT_EQ(page(*dictionary, "apple"), std::string(head) + std::string(style_end) + body("apple", "fruit") +
                                              body("APPLE", "shout") + body("Apple", "name") + std::string(end));
    // With no entry of its own, "APPLE" gets the page of its lower-case form, headed by "apple".
    // Under language 0, tested next, that form isn't tried and there is no page.
    const auto only_lower = make({"m", {{"apple", "fruit"}}, {}});
    ASSERT_TRUE(only_lower->open());
    EXPECT_EQ(page(*only_lower, "APPLE"), std::string(head) + std::string(style_end) + body("apple", "fruit") + std::string(end));
    const auto other_language = make({"m", {{"apple", "fruit"}}, {}}, 0);
    ASSERT_TRUE(other_language->open());
    EXPECT_EQ(page(*other_language, "APPLE"), "(none)");
}

// Escaping works on bytes and leaves alone letters, digits, the marks in the "az09" row and what
// follows the first "?" or "#". A percent sign stays too, so text that already holds escapes isn't
// escaped twice.
TEST(ReferenceDictionaryTest, UrlEscapingBothWays) {
    struct Case {
        std::string text;
        const char* escaped;
    } cases[] = {
        {"a b", "a%20b"},
        {"a b?c d", "a%20b?c d"},
        {"x#y z", "x#y z"},
        {"\xe4\xb8\xad", "%e4%b8%ad"},
        {"100%", "100%"},
        {"\"$&+,;<=>@[\\]^`{|}\x7f\x01", "%22%24%26%2b%2c%3b%3c%3d%3e%40%5b%5c%5d%5e%60%7b%7c%7d%7f%01"},
        {"az09-_.!~*'()/:", "az09-_.!~*'()/:"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(escape_url_browser_mode(c.text), c.escaped);
        if (c.text.find_first_of("%?#") == std::string::npos) {
            EXPECT_EQ(unescape_url(c.escaped), c.text);
        }
    }
    // Hex digits are read in either case, though escaping writes them in lower case. The length
    // limit is 2083 here too.
    EXPECT_EQ(unescape_url("%E4%b8%AD"), "\xe4\xb8\xad");
    EXPECT_EQ(unescape_url(std::string(2083, 'a')), std::string(2083, 'a'));
    EXPECT_EQ(unescape_url(std::string(2084, 'a')), std::nullopt);
}

// Language n is bit n - 1 of the mask: 3 has bits 0 and 1 and so serves languages 1 and 2. The
// range ends at 8, as 0xFFFF has the bit for 9 set and the answer is still false.
TEST(ReferenceDictionaryTest, ServedLanguagesComeFromTheMask) {
    REFERENCE_DICTIONARY_INFO info;
    info.target_mask = 3;
    EXPECT_TRUE(info.serves_language(1));
    EXPECT_TRUE(info.serves_language(2));
    EXPECT_FALSE(info.serves_language(3));
    EXPECT_FALSE(info.serves_language(0));
    info.target_mask = 0xFFFF;
    EXPECT_TRUE(info.serves_language(8));
    EXPECT_FALSE(info.serves_language(9));
}

}  // namespace
}  // namespace qelt

namespace qelt {
namespace {

// A dictionary of Debian's archive, packed as users pack theirs: GNU tar with bzip2.
TEST(StarDictPackagedDictionaryTest, DebianCzechDictionaryLoadsWhole) {
    const std::filesystem::path installed = "/usr/share/stardict/dic";
    ASSERT_TRUE(std::filesystem::exists(installed / "czech-cizi.ifo")) << "the package stardict-czech is missing";
    testing::TempDir folder;
    std::filesystem::create_directory(folder / "czech-cizi");
    for (const char* name : {"czech-cizi.ifo", "czech-cizi.idx", "czech-cizi.dict.dz"})
        std::filesystem::copy_file(installed / name, folder / "czech-cizi" / name);
    const auto archive = folder / "czech-cizi.tar.bz2";
    // -C makes the member names start at "czech-cizi", without the path of the temporary folder,
    // and -j compresses with bzip2. The quotes keep a path with spaces in one piece.
    const std::string command = "tar -cjf '" + archive.string() + "' -C '" + folder.path().string() + "' czech-cizi";
    ASSERT_EQ(std::system(command.c_str()), 0);

    CStarDict_Bz2Format dictionary;
    ASSERT_TRUE(dictionary.load_archive(archive));
    dictionary.sort_for_lookup();
    EXPECT_EQ(dictionary.book_name(), "Slovník cizích slov");
    EXPECT_EQ(dictionary.type_sequence(), "g");
    ASSERT_EQ(dictionary.index().size(), 18259u);
    std::size_t found = 0;
    for (const STARDICT_ENTRY& entry : dictionary.index()) {
        // Headwords are compared and not addresses, because two records with one headword may lead
        // to the same hit. A full count then means that no headword is lost to the search.
        const STARDICT_ENTRY* looked_up = dictionary.lookup(entry.headword);
        found += looked_up != nullptr && looked_up->headword == entry.headword;
    }
    EXPECT_EQ(found, 18259u);

    REFERENCE_DICTIONARY_INFO info;
    info.flags = REFERENCE_DICTIONARY_STARDICT;
    info.location = archive.string();
    const auto shown = make_stardict_dictionary(info);
    ASSERT_TRUE(shown->open());
    const auto page = shown->get_resource(1, "index/aorta");
    ASSERT_TRUE(page);
    EXPECT_EQ(std::string(page->content.begin(), page->content.end()),
              "<!DOCTYPE html><head><meta charset='utf-8'><style>p:nth-of-type(1){margin:0;}</style></head><body>"
              "<p><span style='font-size:120%;font-weight:bold;'>aorta</span><br><br>    <b>srdečnice</b><br></p>"
              "</body></html>");
}

}  // namespace
}  // namespace qelt

namespace qelt {
namespace {

// Archives written by Debian's StarDict tools (tests/data/stardict/make_fixtures.sh).
class StarDictFixtureTest : public ::testing::Test {
protected:
    // Returns the dictionary without calling open(), so that a test can check the result of
    // opening.
    static std::shared_ptr<CStarDictDictionary> open_fixture(const char* name, std::uint16_t language = 2) {
        REFERENCE_DICTIONARY_INFO info;
        info.flags = REFERENCE_DICTIONARY_STARDICT;
        info.language = language;
        info.location = (testing::test_data_dir() / "stardict" / name).string();
        return make_stardict_dictionary(info);
    }

    static std::string page_of(CStarDictDictionary& dictionary, std::string_view word) {
        const auto resource = dictionary.get_resource(1, "index/" + escape_url_browser_mode(word).value());
        return resource ? std::string(resource->content.begin(), resource->content.end()) : "(none)";
    }
};

TEST_F(StarDictFixtureTest, ArchivesOfTheToolsOpenOrAreRefused) {
    const struct {
        const char* name;
        bool opens;
    } cases[] = {
        {"fruits.tar.bz2", true},         {"fruits-posix.tar.bz2", false}, {"long-names.tar.bz2", true},
        {"two-ifo.tar.bz2", true},        {"no-dict.tar.bz2", false},      {"cut-idx.tar.bz2", false},
        {"bad-wordcount.tar.bz2", false}, {"type-k.tar.bz2", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto dictionary = open_fixture(c.name);
        EXPECT_EQ(dictionary->open(), c.opens);
        EXPECT_EQ(dictionary->is_load_failed(), !c.opens);
    }
    const auto two = open_fixture("two-ifo.tar.bz2");
    ASSERT_TRUE(two->open());
    EXPECT_NE(page_of(*two, "w"), "(none)");
    EXPECT_EQ(page_of(*two, "pear"), "(none)");
    REFERENCE_DICTIONARY_INFO info;
    ASSERT_TRUE(make_stardict_dictionary_info(info, testing::test_data_dir() / "stardict" / "long-names.tar.bz2"));
    EXPECT_EQ(info.name, u"Fruits");
}

// A synonym leads to the entry it stands for: "pomme" shows the text of "apple" under the heading
// "apple". Forms don't work both ways: "apple" also brings "Apple", while "APPLE" brings just
// "apple".
TEST_F(StarDictFixtureTest, PagesOfEachTypeAndWordsFoundThroughSynonymsAndForms) {
    const auto page = [](std::string_view style, std::string_view entries) {
        return std::string(head) + std::string(style) + std::string(style_end) + std::string(entries) + std::string(end);
    };
    const std::string xdxf = "span.key_phrase{font-size:120%;font-weight:bold;margin-bottom:0;}"
                             "div.blockquote{margin: 0 0 0 2em;position:relative;}"
                             "span.abr{margin-left:0.5em;margin-right:0.5em;}"
                             "span.example{font-style: italic;margin-left:0.5em;}"
                             "span.kref,span.iref{color:blue;text-decoration:underline;margin-left:0.25em;margin-right:0.25em}";
    const std::string apple = "<p>" + headword_line("apple") + "a fruit &lt;red&gt; &amp; green</p>";
    const struct {
        const char* archive;
        const char* word;
        std::string page;
    } cases[] = {
        {"type-m.tar.bz2", "w", page("", "<p>" + headword_line("w") + "plain &lt;text&gt;</p>")},
        {"type-g.tar.bz2", "w", page("", "<p>" + headword_line("w") + "first line<br>second line</p>")},
        {"type-h.tar.bz2", "w", page("", "<p><b>bold</b> text</p>")},
        {"type-x.tar.bz2", "w", page(xdxf, "<p><span class='key_phrase'>w</span><br><span class='example'>an example</span></p>")},
        // The type-k renderer shows the element of the word's original form as its own bold line.
        {"type-k.tar.bz2", "w", page("", "<p>" + headword_line("w") + "</p>")},
        {"type-m.tar.bz2", "x", "(none)"},
        {"fruits.tar.bz2", "pomme", page("", apple)},
        {"fruits.tar.bz2", "apple", page("", apple + "<p>" + headword_line("Apple") + "a company</p>")},
        {"fruits.tar.bz2", "APPLE", page("", apple)},
        {"fruits.tar.bz2", "Pear", page("", "<p>" + headword_line("pear") + "another fruit</p>")},
        {"fruits.tar.bz2", "peach", "(none)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.archive) + " " + c.word);
        const auto dictionary = open_fixture(c.archive);
        ASSERT_TRUE(dictionary->open());
        EXPECT_EQ(page_of(*dictionary, c.word), c.page);
    }
}

}  // namespace
}  // namespace qelt
