/*
 * Runs the preview pane in a real web engine and checks that page and editor follow each other. A
 * document is wrapped in a data file and shown in a PREVIEW_WINDOW; the tests then select units
 * from the editor's side and read the page's selection, or double-click in the page and read the
 * reported unit. Loading, scripts and clicks are asynchronous, so results are polled for with
 * wait_for. The remaining tests cover building the text content aside, switching between
 * documents, and keeping the files of two panes apart.
 */
#include "editor/document_preview.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/mstream.h>
#include <wx/sizer.h>
#include <wx/webview.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/zip_archive.h"
#include "browser/scheme_resource_table.h"
#include "formats/excel/xlsx_format_processor.h"
#include "formats/powerpoint/pptx_format_processor.h"
#include "formats/text/txt_test_documents.h"
#include "formats/word/docx_format_processor.h"
#include "formats/word/docx_test_documents.h"
#include "project/data_file.h"
#include "testing/gate.h"
#include "testing/stored_zip.h"
#include "text/width_conversion.h"
#include "testing/temp_dir.h"
#include "testing/ui.h"
#include "web_test_support.h"

namespace qelt {
namespace {

using browser::testing::run_script;
using browser::testing::wait_for;

// A data file holding a processor, as the project holds its documents.
std::unique_ptr<CDataFile> data_file_of(std::unique_ptr<CFileFormatProcessor> processor) {
    auto file = std::make_unique<CDataFile>(u"test");
    // The data file takes over the processor. Tests that need it afterwards reach it through
    // document->processor or keep a reference made before the move.
    file->set_processor(std::move(processor));
    return file;
}

std::unique_ptr<CDataFile> text_document(std::string_view text) {
    return data_file_of(testing::segmented_text(text, 0, testing::chinese_support()));
}

std::unique_ptr<CDataFile> word_document(const testing::TempDir& folder) {
    // Two paragraphs, the second made of a plain and a bold run, so that one unit spans more than
    // one piece of formatting.
    const std::string body = testing::paragraph_xml({testing::run_xml("翻译工作台的预览页面。")}) +
                             testing::paragraph_xml({testing::run_xml("第二段有"), testing::run_xml("加粗的文字", "<w:b/>")});
    std::string error;
    auto processor = testing::open_docx(folder, testing::make_docx(body), error);
    EXPECT_EQ(error, "");
    // Done here by hand because the processor is opened directly and not through an import; the
    // preview page is made from this model.
    processor->prepare_preview_model();
    return data_file_of(std::move(processor));
}

// A frame with one preview pane; the units it reports clicked are kept.
struct PREVIEW_WINDOW {
    wxFrame* frame = nullptr;
    CDocumentPreview* preview = nullptr;
    std::vector<int> clicked;
    std::vector<bool> loads;

    PREVIEW_WINDOW() {
        frame = new wxFrame(nullptr, wxID_ANY, "preview", wxDefaultPosition, wxSize(900, 600));
        preview = new CDocumentPreview(frame);
        // The callback holds this, so the window must stay at its address for as long as the pane
        // lives.
        preview->on_sentence_clicked = [this](int unit) { clicked.push_back(unit); };
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(preview, 1, wxEXPAND);
        frame->SetSizer(sizer);
        frame->Show();
    }
    ~PREVIEW_WINDOW() {
        frame->Destroy();
        // Destroy only schedules the deletion. The short wait lets the toolkit carry it out before
        // the next test opens its own frame.
        wait_for([] { return false; }, std::chrono::milliseconds(50));
    }

    // Valid only once the pane has a web view: call it after show has succeeded or after checking
    // web_view().
    wxWebView& browser() const { return *static_cast<wxWebView*>(preview->web_view()->window()); }
    // Shows the document and waits until its page is loaded with its content in place.
    bool show(CDataFile& document, const std::string& content_check) {
        preview->set_document(&document);
        if (preview->web_view() == nullptr)
            return false;
        // A loaded page is not enough, since the text page receives its content afterwards. The
        // check script must also answer "true", which run_script returns as text.
        return wait_for([&] { return !preview->page_loading() && run_script(browser(), content_check) == "true"; });
    }
    std::string selection() const { return run_script(browser(), "window.getSelection().toString()"); }
    bool selection_becomes(const std::string& text) const {
        return wait_for([&] { return selection() == text; }, std::chrono::seconds(20));
    }
    std::string double_click(const std::string& element, int offset) const {
        return browser::testing::double_click_character(browser(), element, offset);
    }
    // What the page selects for the unit, from no selection; empty when nothing is selected
    // within twenty seconds.
    std::string selected_for(int unit) const {
        // Without this, the selection of the previous unit would satisfy the wait below at once
        // and be returned for the wrong unit.
        run_script(browser(), "window.getSelection().removeAllRanges()");
        preview->select_sentence(unit);
        wait_for([&] { return !selection().empty(); }, std::chrono::seconds(20));
        return selection();
    }
};

// A text document whose page is one sentence; its copies build the page only once the gate opens.
class CGatedTextProcessor final : public CFileFormatProcessor {
public:
    // The gate and the counter are references shared by the original and its copies, so both must
    // outlive the data file and the pane.
    CGatedTextProcessor(std::string sentence, testing::CGate& gate, std::atomic<int>& copies)
        : CFileFormatProcessor(nullptr, FILE_FORMAT_TEXT), sentence(std::move(sentence)), gate_(gate), copies_(copies) {}

    std::unique_ptr<CFileFormatProcessor> clone() const override {
        // The count rises as soon as a copy is asked for, before its page is built, so a test can
        // tell that a build has started while it is still held at the gate. It is atomic because
        // copies are used away from the window.
        ++copies_;
        // The copy takes the sentence as it is now. Changing the original later does not reach a
        // build already under way.
        return std::make_unique<CGatedTextProcessor>(sentence, gate_, copies_);
    }
    std::string get_preview_html(std::uint32_t /*value*/) override {
        // Blocks the caller until the test opens the gate. The test does that from the window's
        // own thread, so building the page on that thread would never finish.
        gate_.wait();
        return "<span id='s_0'>" + sentence + "</span>";
    }
    // Nothing is opened, segmented or saved in these tests; this and the following overrides only
    // make the class complete.
    std::string open_file(const std::filesystem::path&, std::uint32_t&) override { return {}; }
    std::size_t get_segments(std::vector<CTranslationRecord>& records) override {
        records.clear();
        return 0;
    }
    bool load_state(const char*, std::size_t, std::size_t&) override { return false; }
    bool skip_state(const char*, std::size_t, std::size_t&) override { return false; }
    bool save_state(std::FILE*) override { return false; }
    const void* get_unit_location(int) const override { return nullptr; }
    std::string get_unit_text(int) const override { return sentence; }
    FILE_FILTER get_file_filter() const override { return {}; }
    std::string export_file_ex(const std::filesystem::path&, const EXPORT_OPTIONS&, int) override { return {}; }

    // Public so that a test can change the document while an earlier copy is still waiting.
    std::string sentence;

private:
    testing::CGate& gate_;
    std::atomic<int>& copies_;
};

// One check for each kind of page. The text page fills its #content element after loading, Word
// and PowerPoint pages carry a span with an id for their text, and workbooks use table cells with
// ids.
constexpr const char* text_loaded = "document.querySelectorAll('#content span[id]').length > 0";
constexpr const char* word_loaded = "document.querySelectorAll('span[id]').length > 0";
constexpr const char* cells_loaded = "document.querySelectorAll('td[id]').length > 0";

// A document file opened by the processor of its kind, as an import opens it.
std::unique_ptr<CDataFile> stored_document(const std::filesystem::path& path) {
    // The extension picks the processor, and whatever is not an office format is read as text. The
    // text processor gets Chinese language support, the office ones English.
    std::unique_ptr<CFileFormatProcessor> processor;
    if (path.extension() == ".docx")
        processor = std::make_unique<CDocxFormatProcessor>(testing::english_support());
    else if (path.extension() == ".pptx")
        processor = std::make_unique<CPptxFormatProcessor>(testing::english_support());
    else if (path.extension() == ".xlsx")
        processor = std::make_unique<CXlsxFormatProcessor>(testing::english_support());
    else
        processor = std::make_unique<CTxtFormatProcessor>(testing::chinese_support());
    std::uint32_t options = 0;
    EXPECT_EQ(processor->open_file(path, options), "") << path;
    std::vector<CTranslationRecord> records;
    // Follows the order of an import: open, segment, then prepare the preview model.
    processor->get_segments(records);
    processor->prepare_preview_model();
    auto file = data_file_of(std::move(processor));
    // The records are moved into the file last; the tests take the number of units from their
    // count.
    file->records = std::move(records);
    return file;
}

// The text with full-width letters, digits and symbols made half-width: the page shows the
// document's own characters, while a unit's text may have been made half-width on import.
std::string half_width(std::string text) {
    std::vector<std::uint32_t> tags;
    convert_text_width(text, tags, false, WIDTH_MASK_DIGITS | WIDTH_MASK_LETTERS | WIDTH_MASK_SYMBOLS);
    return text;
}

// The element a unit starts in and the character offset there: "r1f:3~r20:5" gives r1f and 3.
std::pair<std::string, int> unit_start(const CFileFormatProcessor& processor, int unit) {
    // Without a '~' the find gives npos and substr keeps the whole id, so an id that names just
    // one place works as well. Text documents drop what follows the colon and start at offset 0.
    const std::string id = processor.get_unit_element_id(unit);
    const std::string start = id.substr(0, id.find('~'));
    const std::size_t colon = start.find(':');
    if (colon == std::string::npos || processor.format_id == FILE_FORMAT_TEXT)
        return {start.substr(0, colon), 0};
    return {start.substr(0, colon), std::stoi(start.substr(colon + 1))};
}

TEST(DocumentPreview, ATextPageGetsItsContentFollowsTheEditorAndReportsADoubleClick) {
    const auto document = text_document("第一句话。第二句话。\n第三行的句子。");
    CFileFormatProcessor& processor = *document->processor;
    PREVIEW_WINDOW window;
    ASSERT_TRUE(window.show(*document, text_loaded));
    EXPECT_EQ(window.preview->web_view()->current_url(), "client://qelt/template/preview/txt.html");
    for (int unit = 0; unit < 3; ++unit) {
        SCOPED_TRACE(unit);
        window.preview->select_sentence(unit);
        EXPECT_TRUE(window.selection_becomes(processor.get_unit_text(unit)));
    }
    const std::string second = processor.get_unit_element_id(1);
    // A double-click on one character selects the whole sentence and not just a word; the click
    // reported to the editor must name the same unit.
    EXPECT_EQ(window.double_click("document.getElementById('" + second + "')", 2), "第二句话。");
    ASSERT_TRUE(wait_for([&] { return !window.clicked.empty(); }));
    // The list holds this single click although three units were selected before it, so selections
    // coming from the editor are not reported back as clicks.
    EXPECT_EQ(window.clicked, std::vector<int>{1});
    const auto path = testing::save_screenshot(*window.frame, "document_preview_text");
    EXPECT_FALSE(path.empty());
}

// Documents saved by an office suite and text in two encodings: every unit is selected in the page
// as the editor moves, and a double-click on a unit's first character moves the editor there.
TEST(DocumentPreview, EachKindOfDocumentFollowsTheEditorAndReportsADoubleClick) {
    struct Case {
        const char* document;
        const char* loaded;
        const char* screenshot;
    };
    const Case cases[] = {
        {"office/libreoffice.docx", word_loaded, "document_preview_word"},
        {"office/word/lo-features.docx", word_loaded, nullptr},
        {"office/corpus/mammoth-tables.docx", word_loaded, nullptr},
        {"office/powerpoint/lo-features.pptx", word_loaded, "document_preview_deck"},
        {"office/excel/lo-features.xlsx", cells_loaded, "document_preview_workbook"},
        {"text/utf8.txt", text_loaded, nullptr},
        {"text/gb18030.txt", text_loaded, "document_preview_gb18030"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.document);
        const auto document = stored_document(testing::test_data_dir() / c.document);
        const CFileFormatProcessor& processor = *document->processor;
        const int units = static_cast<int>(document->records.size());
        // At least two units are needed: the screenshot selects unit 1, and the last unit must
        // differ from the first.
        ASSERT_GT(units, 1);
        PREVIEW_WINDOW window;
        ASSERT_TRUE(window.show(*document, c.loaded));
        for (int unit = 0; unit < units; ++unit) {
            const std::string text = half_width(processor.get_unit_text(unit));
            SCOPED_TRACE(text);
            // Every word of the unit is in the selection, and nothing of much more.
            const std::string selected = half_width(window.selected_for(unit));
            EXPECT_FALSE(selected.empty());
            // The limit is counted in bytes and leaves room for eight more than the unit has, so a
            // selection that spills into a neighbouring sentence fails.
            EXPECT_LE(selected.size(), text.size() + 8) << selected;
            // Compares word by word, so the whitespace between words may differ from the page's.
            // The min turns npos into the end of the text, and an empty piece is skipped: "ab  cd"
            // gives "ab" at 0, an empty piece at 3 and "cd" at 4.
            for (std::size_t start = 0, end; start < text.size(); start = end + 1) {
                end = std::min(text.find(' ', start), text.size());
                if (end > start) {
                    EXPECT_NE(selected.find(text.substr(start, end - start)), std::string::npos) << selected;
                }
            }
        }
        if (c.screenshot != nullptr) {
            // The loop ended on the last unit; this selects an early one again for the picture.
            window.selected_for(1);
            EXPECT_FALSE(testing::save_screenshot(*window.frame, c.screenshot).empty());
        }
        const int last = units - 1;
        // The last unit is clicked at its first character, so the reported number also shows that
        // a start offset inside an element is mapped to the right unit.
        const auto [element, offset] = unit_start(processor, last);
        EXPECT_FALSE(window.double_click("document.getElementById('" + element + "')", offset).empty());
        ASSERT_TRUE(wait_for([&] { return !window.clicked.empty(); }));
        EXPECT_EQ(window.clicked, std::vector<int>{last});
    }
}

// The text page's content is built from a copy of the document while the window goes on; a merge
// or split meanwhile builds it again from the changed document, and only that build answers.
TEST(DocumentPreview, TheTextContentIsBuiltAsideAndAgainAfterAChange) {
    // The gate and the counter are declared first and so destroyed last, after the window and the
    // document that use them.
    testing::CGate gate;
    std::atomic<int> copies = 0;
    auto owned = std::make_unique<CGatedTextProcessor>("第一版。", gate, copies);
    CGatedTextProcessor& processor = *owned;
    const auto document = data_file_of(std::move(owned));
    PREVIEW_WINDOW window;
    window.preview->set_document(document.get());
    ASSERT_NE(window.preview->web_view(), nullptr);
    // From here on, the first build holds "第一版。" and waits at the gate.
    ASSERT_TRUE(wait_for([&] { return copies == 1; }));
    // The window answers scripts while the build waits at the gate.
    EXPECT_EQ(window.browser().GetCurrentURL().utf8_string(), "client://qelt/template/preview/txt.html");
    // The page itself is there, but its content element stays empty until a build has finished.
    EXPECT_EQ(run_script(window.browser(), "document.getElementById('content').textContent"), "");
    // Changes the original only. The message that follows tells the pane that units were merged,
    // and it must answer with a second copy, taken from the new text.
    processor.sentence = "第二版。";
    EXPECT_TRUE(window.preview->send_message("combine", {"s_0", "s_9", "第二版。"}));
    EXPECT_EQ(copies, 2);
    // Releases both builds, so the outdated one ends as well and may try to deliver its text.
    gate.open();
    const auto content = [&] { return run_script(window.browser(), "document.getElementById('content').textContent"); };
    ASSERT_TRUE(wait_for([&] { return !content().empty(); }));
    // Leaves time for a late result of the first build. Only after this wait does the last check
    // show that it was dropped.
    wait_for([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_EQ(content(), "第二版。");
}

// A build that ends after its pane closed reaches nothing.
TEST(DocumentPreview, AContentBuildEndingAfterThePaneClosedIsDropped) {
    testing::CGate gate;
    std::atomic<int> copies = 0;
    const auto document = data_file_of(std::make_unique<CGatedTextProcessor>("内容。", gate, copies));
    // Held by pointer so that the window can be closed in the middle of the test.
    auto window = std::make_unique<PREVIEW_WINDOW>();
    window->preview->set_document(document.get());
    ASSERT_TRUE(wait_for([&] { return copies == 1; }));
    // Must come before the window is closed: the pane waits for the running build, which cannot
    // end while the gate is shut.
    gate.open();
    // Closed before the build's report is handled: the pane waits for the build's end, not for
    // its report.
    window.reset();
    // Pumps events so that a report still on its way would be delivered now. The test passes when
    // nothing reacts to it.
    wait_for([] { return false; }, std::chrono::milliseconds(200));
}

// A deck with pictures whose every picture is a square of one colour, under the part names of
// the corpus deck it is made from.
std::filesystem::path deck_in_colour(const testing::TempDir& folder, const wxColour& colour) {
    const std::string source = testing::read_file_bytes(testing::test_data_dir() / "office/corpus/pypptx-shp-shapes.pptx");
    CZipArchive archive;
    EXPECT_TRUE(open_zip_archive(archive, reinterpret_cast<const std::uint8_t*>(source.data()), source.size()));
    wxImage square(64, 64);
    square.SetRGB(wxRect(0, 0, 64, 64), colour.Red(), colour.Green(), colour.Blue());
    wxMemoryOutputStream png;
    // The handler is added only when it is missing, since PNG support may already have been
    // registered in this process.
    if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr) wxImage::AddHandler(new wxPNGHandler);
    EXPECT_TRUE(square.SaveFile(png, wxBITMAP_TYPE_PNG));
    std::string picture(png.GetLength(), '\0');
    png.CopyTo(picture.data(), picture.size());
    std::vector<std::pair<std::string, std::string>> entries;
    for (const ZIP_DIRECTORY_ENTRY& entry : archive.entries()) {
        std::vector<std::uint8_t> bytes;
        EXPECT_TRUE(archive.read_entry(bytes, entry)) << entry.name;
        // Each part under ppt/media/ gets the same PNG bytes whatever its own extension says; the
        // other parts are copied unchanged, so the names and the references between them stay
        // intact.
        entries.emplace_back(entry.name, entry.name.starts_with("ppt/media/") ? picture
                                                                              : std::string(bytes.begin(), bytes.end()));
    }
    // The file is named after the colour without its '#', for example FF0000.pptx for red, so two
    // decks in one folder do not overwrite each other.
    const std::filesystem::path file = folder.path() / (colour.GetAsString(wxC2S_HTML_SYNTAX).substr(1).ToStdString() + ".pptx");
    testing::write_file_bytes(file, testing::make_stored_zip(entries));
    return file;
}

// The screen's pixels of exactly the colour in the screenshot.
int pixels_of(const std::filesystem::path& screenshot, const wxColour& colour) {
    wxImage image;
    // The -1 for an unreadable picture fails both kinds of check the callers make, "more than
    // 1000" and "exactly 0".
    if (!image.LoadFile(wxString(screenshot.string()), wxBITMAP_TYPE_PNG)) return -1;
    int count = 0;
    const unsigned char* rgb = image.GetData();
    // The image data is three bytes per pixel, row after row, without gaps, so one pointer can
    // walk through it.
    for (int i = 0; i < image.GetWidth() * image.GetHeight(); ++i, rgb += 3)
        count += rgb[0] == colour.Red() && rgb[1] == colour.Green() && rgb[2] == colour.Blue();
    return count;
}

// Two decks whose pictures have the same part names each show their own after a switch.
TEST(DocumentPreview, DecksWhosePicturesShareTheirNamesEachShowTheirOwn) {
    testing::TempDir folder;
    const wxColour red(255, 0, 0);
    const wxColour blue(0, 0, 255);
    const auto red_deck = stored_document(deck_in_colour(folder, red));
    const auto blue_deck = stored_document(deck_in_colour(folder, blue));
    PREVIEW_WINDOW window;
    // An image that failed to load also counts as complete, hence the check of its width. The
    // length check is needed because every() is true for an empty list.
    const char* pictures_shown =
        "document.images.length > 0 && Array.from(document.images).every(i => i.complete && i.naturalWidth > 0)";
    const auto shot = [&](CDataFile& deck, const char* name) {
        EXPECT_TRUE(window.show(deck, pictures_shown)) << name;
        // The screenshot shows only the visible part of the page, so the first picture is brought
        // to the middle.
        run_script(window.browser(), "document.images[0].scrollIntoView({ block: 'center', inline: 'center' })");
        EXPECT_TRUE(browser::testing::wait_for_paint(window.browser())) << name;
        return testing::save_screenshot(*window.frame, name);
    };
    const std::filesystem::path red_first = shot(*red_deck, "document_preview_red_deck");
    const std::filesystem::path blue_first = shot(*blue_deck, "document_preview_blue_deck");
    // Going back to the first deck is the step where pictures cached under the shared names would
    // show up in the wrong colour.
    const std::filesystem::path red_again = shot(*red_deck, "document_preview_red_deck_again");
    const int red_pixels = pixels_of(red_first, red);
    EXPECT_GT(red_pixels, 1000);
    EXPECT_EQ(pixels_of(red_first, blue), 0);
    EXPECT_GT(pixels_of(blue_first, blue), 1000);
    EXPECT_EQ(pixels_of(blue_first, red), 0);
    // The same deck in the same window must give the same number of red pixels as the first time.
    EXPECT_EQ(pixels_of(red_again, red), red_pixels);
    EXPECT_EQ(pixels_of(red_again, blue), 0);
}

TEST(DocumentPreview, SelectionsMadeWhileThePageLoadsLeaveOnlyTheLast) {
    testing::TempDir folder;
    const auto document = word_document(folder);
    CFileFormatProcessor& processor = *document->processor;
    PREVIEW_WINDOW window;
    window.preview->set_document(document.get());
    ASSERT_NE(window.preview->web_view(), nullptr);
    // Neither selection waits for the page. Only the last one may take effect once loading is
    // done; if both were applied, or none, the expected text would not stay selected.
    window.preview->select_sentence(0);
    window.preview->select_sentence(1);
    ASSERT_TRUE(wait_for([&] { return !window.preview->page_loading(); }));
    EXPECT_TRUE(window.selection_becomes(processor.get_unit_text(1)));
    EXPECT_EQ(window.double_click("document.querySelector('span[id]')", 1), "翻译工作台的预览页面。");
    ASSERT_TRUE(wait_for([&] { return !window.clicked.empty(); }));
    // Only the double-click is reported; the two selections made from the editor's side are not.
    EXPECT_EQ(window.clicked, std::vector<int>{0});
}

TEST(DocumentPreview, TheSameDocumentLoadsOnceAndANewOneHasANewAddress) {
    testing::TempDir folder;
    const auto first = word_document(folder);
    const auto second = text_document("另一个文档。");
    int loads = 0;
    PREVIEW_WINDOW window;
    ASSERT_TRUE(window.show(*first, word_loaded));
    const std::string first_url = window.preview->web_view()->current_url();
    EXPECT_TRUE(first_url.starts_with("client://qelt/" + window.preview->prefix()));
    // Bound after the first page has loaded, so the counter starts at zero for what follows. Skip
    // passes the event on to the pane's own handler, which would otherwise miss it.
    window.browser().Bind(wxEVT_WEBVIEW_LOADED, [&loads](wxWebViewEvent& event) {
        event.Skip();
        ++loads;
    });
    // Setting the document that is already shown must not load anything, so the single load
    // counted below belongs to the second document.
    window.preview->set_document(first.get());
    ASSERT_TRUE(window.show(*second, text_loaded));
    // Only the second document's page loaded.
    EXPECT_EQ(loads, 1);
    // The first document again: a new address, so nothing of its earlier page comes from the cache.
    window.preview->set_document(first.get());
    // The text page in between has an address ending in txt.html, so this ending appears only when
    // the Word document's page is back.
    ASSERT_TRUE(wait_for([&] { return window.preview->web_view()->current_url().ends_with("/index.html"); }));
    EXPECT_NE(window.preview->web_view()->current_url(), first_url);
}

TEST(DocumentPreview, TwoPanesNeverServeEachOthersFiles) {
    testing::TempDir folder;
    const auto document = word_document(folder);
    PREVIEW_WINDOW first;
    PREVIEW_WINDOW second;
    ASSERT_NE(first.preview->prefix(), second.preview->prefix());
    ASSERT_TRUE(first.show(*document, word_loaded));
    const std::string own_url = first.preview->web_view()->current_url();
    // The resource table is searched by path, without the scheme and host part of the address.
    const std::string path = own_url.substr(std::string("client://qelt/").size());
    std::vector<std::uint8_t> bytes;
    EXPECT_FALSE(browser::scheme_resource_table().find(bytes, path).empty());
    // The second pane has no document: its folder has nothing, and the first's path is not its own.
    const std::string other = second.preview->prefix() + path.substr(first.preview->prefix().size());
    EXPECT_TRUE(browser::scheme_resource_table().find(bytes, other).empty());
    // The pane's own page is answered.
    run_script(first.browser(), "window.answer = 'none'; cefQuery({ request: 'Message:GetPreviewContent', "
                                "onSuccess: function () { window.answer = 'ok'; }, "
                                "onFailure: function (code) { window.answer = 'failed ' + code; } }); 'asked'");
    // The request is answered later through its callbacks, so the page keeps the outcome in
    // window.answer and the test polls it. It goes from "none" to "ok", or to "failed" with the
    // code.
    EXPECT_TRUE(wait_for([&] { return run_script(first.browser(), "window.answer") == "ok"; }));
}

}  // namespace
}  // namespace qelt
