// The PowerPoint preview page of a Chinese deck that LibreOffice Impress wrote, in the real web
// engine: every slide is a section, "select" marks each unit's words, and every slide is kept as
// a picture in the screenshots folder (pptx_slide_<n>.png) for tools/slide_pixel_difference.py,
// which sets them beside LibreOffice's own rendering of the deck.
#include <gtest/gtest.h>

#include <wx/image.h>

#include <filesystem>
#include <string>

#include "browser/script_bridge.h"
#include "formats/pptx_format_processor.h"
#include "preview_page_window.h"
#include "testing/temp_dir.h"

namespace qelt {
namespace {

using browser::testing::run_script;
using browser::testing::wait_for;

// The part of the window that shows the slide at that index, saved as a picture.
std::filesystem::path save_slide(testing::PAGE_WINDOW& window, std::size_t index) {
    const std::string n = std::to_string(index);
    run_script(window.browser(), "document.querySelectorAll('section.pptx')[" + n + "].scrollIntoView()");
    const auto edge = [&](const char* side) {
        return std::stoi(run_script(window.browser(), "Math.round(document.querySelectorAll('section.pptx')[" + n +
                                                           "].getBoundingClientRect()." + side + ")"));
    };
    const wxRect slide(edge("left"), edge("top"), edge("width"), edge("height"));
    wait_for([] { return false; }, std::chrono::milliseconds(300));
    const std::string name = "pptx_slide_" + std::to_string(index + 1);
    const std::filesystem::path file = browser::testing::save_screen_shot(*window.view, name.c_str());
    const wxImage page(file.string(), wxBITMAP_TYPE_PNG);
    if (!page.IsOk()) return {};
    const wxImage picture = page.GetSubImage(slide.Intersect(wxRect(page.GetSize())));
    return picture.SaveFile(file.string(), wxBITMAP_TYPE_PNG) ? file : std::filesystem::path();
}

TEST(PptxPreviewPage, LibreOfficeDeckSelectsUnitsAndKeepsAPicturePerSlide) {
    CPptxFormatProcessor processor(nullptr);
    std::uint32_t options = 0;
    ASSERT_EQ(processor.open_file(testing::test_data_dir() / "office/powerpoint/lo-features.pptx", options), "");
    testing::CStorageServer server("pptxpage/", *processor.preview_storage);
    testing::PAGE_WINDOW window("pptx");
    window.frame->SetClientSize(1400, 900);
    ASSERT_TRUE(window.open("client://qelt/pptxpage/index.html"));
    wxWebView& browser = window.browser();
    const std::size_t slides = processor.presentation()->slides.size();
    EXPECT_EQ(run_script(browser, "document.querySelectorAll('section.pptx').length"), std::to_string(slides));

    for (int unit = 0; unit < static_cast<int>(processor.units.size()); ++unit) {
        const std::string text = processor.get_unit_text(unit);
        SCOPED_TRACE(text);
        window.view->client()->send_message("select",
                                            {browser::BRIDGE_VALUE::string(processor.get_unit_element_id(unit))});
        EXPECT_TRUE(wait_for([&] { return run_script(browser, "window.getSelection().toString()") != ""; },
                             std::chrono::seconds(10)));
        // A field (the slide number) shows its text inside the unit's range on the page.
        const std::string selected = run_script(browser, "window.getSelection().toString()");
        for (std::size_t start = 0, end; start < text.size(); start = end + 1) {
            end = std::min(text.find(' ', start), text.size());
            if (end > start) EXPECT_NE(selected.find(text.substr(start, end - start)), std::string::npos) << selected;
        }
        run_script(browser, "window.getSelection().removeAllRanges()");
    }

    for (std::size_t slide = 0; slide < slides; ++slide) {
        const std::filesystem::path picture = save_slide(window, slide);
        EXPECT_GT(browser::testing::colour_count(picture), 2u) << slide;
    }
}

}  // namespace
}  // namespace qelt
