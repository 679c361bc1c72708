#include "projectview/project_tree.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/frame.h>
#include <wx/image.h>

#include <list>
#include <string>

#include "grid/grid_resources.h"
#include "testing/cell_ink.h"
#include "testing/frame_wait.h"
#include "testing/ui.h"

namespace qelt {
namespace {

// The tree's client area as the display holds it.
wxImage tree_on_screen(CProjectTreeView& tree) {
    const wxSize size = tree.GetClientSize();
    GdkPixbuf* pixels = gdk_pixbuf_get_from_window(gtk_widget_get_window(tree.m_wxwindow), 0, 0, size.x, size.y);
    if (!pixels) return {};
    wxImage image(size.x, size.y);
    const int stride = gdk_pixbuf_get_rowstride(pixels);
    const int channels = gdk_pixbuf_get_n_channels(pixels);
    const guchar* bytes = gdk_pixbuf_get_pixels(pixels);
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x) {
            const guchar* pixel = bytes + y * stride + x * channels;
            image.SetRGB(x, y, pixel[0], pixel[1], pixel[2]);
        }
    g_object_unref(pixels);
    return image;
}

// A new selection repaints the rows it leaves and reaches, and nothing between them; what the
// display then shows is what a paint of the whole tree shows.
TEST(ProjectTreeView, ASelectionFarFromTheLastShowsAsAWholeRepaintDoes) {
    grid::create_grid_resources();
    auto* frame = new wxFrame(nullptr, wxID_ANY, "tree");
    auto* tree = new CProjectTreeView(frame);
    std::list<CTreeViewData> top;
    for (int i = 0; i < 6; ++i) {
        CTreeViewData& node = top.emplace_back();
        node.name = u"项目 " + std::u16string(1, static_cast<char16_t>(u'A' + i));
    }
    top.front().children.emplace_back().name = u"文档";
    for (CTreeViewData& node : top) set_parent_links(node);
    tree->fill(top);
    frame->SetClientSize(300, 300);
    frame->Show();
    {
        testing::CFrameWait frames(*tree);
        frames.quiet();
        // From each row to one several rows away, down and up.
        const int steps[] = {4, 1, 5, 0};
        for (const int to : steps) {
            SCOPED_TRACE(to);
            tree->SelectItem(std::next(top.begin(), to)->item);
            frames.next_frame();
            const wxImage selected = tree_on_screen(*tree);
            ASSERT_TRUE(selected.IsOk());
            tree->Refresh();
            frames.next_frame();
            EXPECT_TRUE(testing::same_pixels(selected, tree_on_screen(*tree)));
        }
    }
    frame->Destroy();
    testing::pump_events();
}

}  // namespace
}  // namespace qelt
