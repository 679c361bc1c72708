// The PowerPoint preview page of a Chinese deck that LibreOffice Impress wrote, in the real web
// engine: every slide is a section, "select" marks each unit's words, and every slide is kept as
// a picture in the screenshots folder (pptx_slide_<n>.png) for tools/slide_pixel_difference.py,
// which sets them beside LibreOffice's own rendering of the deck. Each picture comes from a test
// case of its own: ctest runs each in its own process.
#include <gtest/gtest.h>

#include <wx/image.h>

#include <filesystem>
#include <string>

#include "browser/script_bridge.h"
#include "formats/powerpoint/pptx_format_processor.h"
#include "preview_page_window.h"
#include "testing/temp_dir.h"

namespace qelt {
namespace {

using browser::testing::run_script;
using browser::testing::wait_for;

const char kDeck[] = "office/powerpoint/lo-features.pptx";
constexpr std::size_t kDeckSlides = 2;

// The processor's storage, with a page that shows one slide alone: the web view under Xvfb puts
// only a page's first picture on the screen, so every slide is taken from a page of its own.
class CSingleSlideStorage final : public CPreviewFileSystem {
public:
    CSingleSlideStorage(CPreviewFileSystem& storage, std::size_t slide) : storage_(storage), slide_(slide) {}

    const char* read_file(std::vector<std::uint8_t>& data, std::string_view name, std::uint32_t value) override {
        const char* type = storage_.read_file(data, name, value);
        if (name != "index.html" || type == nullptr) return type;
        std::string page(data.begin(), data.end());
        page.insert(page.find("</head>"), "<style>section{display:none !important}section:nth-of-type(" +
                                              std::to_string(section_place(page)) +
                                              "){display:block !important}</style>");
        data.assign(page.begin(), page.end());
        return type;
    }

private:
    // The place of the slide's section among all sections of the page, notes sections included.
    std::size_t section_place(const std::string& page) const {
        std::size_t place = 0;
        std::size_t slides = 0;
        for (std::size_t at = page.find("<section "); at != std::string::npos; at = page.find("<section ", at + 1)) {
            ++place;
            if (page.compare(at, 22, "<section class='pptx' ") == 0 && slides++ == slide_) return place;
        }
        return 0;
    }

    CPreviewFileSystem& storage_;
    std::size_t slide_;
};

TEST(PptxPreviewPage, LibreOfficeDeckSelectsEachUnit) {
    CPptxFormatProcessor processor(nullptr);
    std::uint32_t options = 0;
    ASSERT_EQ(processor.open_file(testing::test_data_dir() / kDeck, options), "");
    testing::CStorageServer server("pptxpage/", *processor.preview_storage);
    testing::PAGE_WINDOW window("pptx");
    ASSERT_TRUE(window.open("client://qelt/pptxpage/index.html"));
    wxWebView& browser = window.browser();
    EXPECT_EQ(run_script(browser, "document.querySelectorAll('section.pptx').length"), std::to_string(kDeckSlides));

    for (int unit = 0; unit < static_cast<int>(processor.units.size()); ++unit) {
        const std::string text = processor.get_unit_text(unit);
        SCOPED_TRACE(text);
        // A field (the slide number) shows its text inside the unit's range on the page.
        const std::string selected = window.select_unit(processor, unit);
        EXPECT_FALSE(selected.empty());
        for (std::size_t start = 0, end; start < text.size(); start = end + 1) {
            end = std::min(text.find(' ', start), text.size());
            if (end > start) {
                EXPECT_NE(selected.find(text.substr(start, end - start)), std::string::npos) << selected;
            }
        }
    }
}

class PptxPreviewSlidePicture : public ::testing::TestWithParam<std::size_t> {};

TEST_P(PptxPreviewSlidePicture, KeepsThePictureOfTheSlide) {
    const std::size_t slide = GetParam();
    CPptxFormatProcessor processor(nullptr);
    std::uint32_t options = 0;
    ASSERT_EQ(processor.open_file(testing::test_data_dir() / kDeck, options), "");
    ASSERT_EQ(processor.presentation()->slides.size(), kDeckSlides);
    CSingleSlideStorage alone(*processor.preview_storage, slide);
    testing::CStorageServer server("pptxslide/", alone);
    testing::PAGE_WINDOW window("pptx");
    window.frame->SetClientSize(1400, 900);
    ASSERT_TRUE(window.open("client://qelt/pptxslide/index.html"));
    wxWebView& browser = window.browser();
    const std::string shown = "Array.from(document.querySelectorAll('section.pptx')).filter(s => s.getClientRects().length)";
    ASSERT_EQ(run_script(browser, shown + ".length"), "1");
    const auto edge = [&](const char* side) {
        return std::stoi(run_script(browser, "Math.round(" + shown + "[0].getBoundingClientRect()." + side + ")"));
    };
    const wxRect area(edge("left"), edge("top"), edge("width"), edge("height"));
    wait_for([] { return false; }, std::chrono::milliseconds(300));
    const std::string name = "pptx_slide_" + std::to_string(slide + 1);
    const std::filesystem::path file = browser::testing::save_screen_shot(*window.view, name.c_str());
    const wxImage page(file.string(), wxBITMAP_TYPE_PNG);
    ASSERT_TRUE(page.IsOk());
    ASSERT_TRUE(page.GetSubImage(area.Intersect(wxRect(page.GetSize()))).SaveFile(file.string(), wxBITMAP_TYPE_PNG));
    EXPECT_GT(browser::testing::colour_count(file), 2u);
}

INSTANTIATE_TEST_SUITE_P(LibreOfficeDeck, PptxPreviewSlidePicture, ::testing::Range<std::size_t>(0, kDeckSlides));

}  // namespace
}  // namespace qelt
