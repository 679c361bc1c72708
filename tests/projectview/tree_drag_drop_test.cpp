#include "projectview/translation_project_view.h"

#include <gtest/gtest.h>
#include <wx/dataobj.h>
#include <wx/frame.h>
#include <wx/dnd.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/splitter.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "formats/text/txt_format_processor.h"
#include "grid/grid_resources.h"
#include "project/data_file.h"
#include "testing/temp_dir.h"
#include "testing/window_steps.h"
#include "testing/ui.h"
#include "view_frame.h"

namespace qelt {
namespace {

std::unique_ptr<CDataFile> document(std::u16string name) {
    std::unique_ptr<CDataFile> file = new_text_data_file(nullptr, {{"", "", "A sentence."}});
    file->name = std::move(name);
    return file;
}

std::vector<std::u16string> names_in(const CFolder& folder) {
    std::vector<std::u16string> names;
    for (const auto& child : folder.children) names.push_back(child->name);
    return names;
}

// One project window in a frame: "项目文件" > folder "A" (a.txt), folder "B", and d.txt.
struct PROJECT_WINDOW {
    std::unique_ptr<CProjectFile> project;
    wxFrame* frame = nullptr;
    std::unique_ptr<CTranslationProjectView> view;

    explicit PROJECT_WINDOW(PROJECT_KIND kind = PROJECT_TRANSLATION, std::uint16_t target_language = 1)
        : project(new_project_file(kind, 2, target_language)) {
        auto a = std::make_unique<CFolder>(u"A");
        a->add_child(document(u"a.txt"));
        project->root.add_child(std::move(a));
        project->root.add_child(std::make_unique<CFolder>(u"B"));
        project->root.add_child(document(u"d.txt"));
        project->clear_all_modified();
        view = std::make_unique<CTranslationProjectView>(*project);
        frame = testing::show_in_frame(*view, wxSize(700, 500));
        for (CTreeViewData& top : view->top_items()) view->tree()->ExpandAllChildren(top.item);
        testing::pump_events();
    }
    ~PROJECT_WINDOW() {
        view.reset();
        frame->Destroy();
        testing::pump_events();
    }

    CTreeViewData& node(std::initializer_list<std::u16string_view> path) const {
        std::list<CTreeViewData>* level = &view->top_items();
        CTreeViewData* found = nullptr;
        for (std::u16string_view name : path) {
            found = nullptr;
            for (CTreeViewData& candidate : *level)
                if (candidate.name == name) found = &candidate;
            if (!found) return view->top_items().front();
            level = &found->children;
        }
        return *found;
    }
    CFolder& folder(std::u16string_view name) const {
        for (const auto& child : project->root.children)
            if (child->name == name) return static_cast<CFolder&>(*child);
        return project->root;
    }
    wxPoint point_of(const CTreeViewData& item) const {
        view->tree()->EnsureVisible(item.item);
        testing::pump_events();
        wxRect rect;
        EXPECT_TRUE(view->tree()->GetBoundingRect(item.item, rect, true));
        return rect.GetPosition() + wxPoint(rect.width / 2, rect.height / 2);
    }
    // The bytes of a drag as the toolkit would hand them over: through a real data object of the
    // tree's format.
    static std::string carried(const std::string& block) {
        wxCustomDataObject object(grid::project_tree_data_format());
        object.SetData(block.size(), block.data());
        std::string bytes(object.GetSize(), '\0');
        object.GetDataHere(bytes.data());
        return bytes;
    }
    // Drags the item of the source window onto the target item of this one.
    DROP_EFFECT drop(const PROJECT_WINDOW& source, const CTreeViewData& item, const CTreeViewData& onto,
                     DROP_KEYS keys = {}) {
        const std::optional<std::string> block = source.view->drag_block_of(item);
        if (!block || !view->accept_drag_data(carried(*block))) return DROP_EFFECT::none;
        const wxPoint point = point_of(onto);
        const DROP_EFFECT effect = view->query_drop_effect(point, keys);
        view->drop_item(point, keys);
        testing::pump_events();
        return effect;
    }
};

// The display's pointer and keyboard driven through the X test extension. The toolkit's simulator
// is not used for drags: it yields after each step, and a drag that begins inside a step's yield
// runs its loop there, where the timer that takes the next step cannot fire again.
class CDisplayMouse {
public:
    void move(wxPoint point) const {
        XTestFakeMotionEvent(display(), -1, point.x, point.y, CurrentTime);
        XFlush(display());
    }
    void press(bool down) const {
        XTestFakeButtonEvent(display(), 1, down, CurrentTime);
        XFlush(display());
    }
    void hold_ctrl(bool down) const {
        XTestFakeKeyEvent(display(), XKeysymToKeycode(display(), XK_Control_L), down, CurrentTime);
        XFlush(display());
    }

private:
    static Display* display() { return GDK_DISPLAY_XDISPLAY(gdk_display_get_default()); }
};

// Drags with the display's mouse as the translator does: presses at the start, moves past the
// drag threshold and over to the end, and lets go there, Ctrl held when asked. The steps after
// the press come from a timer, which goes on firing inside the toolkit's drag loop.
bool drag_with_the_mouse(wxPoint start, wxPoint end, bool ctrl = false) {
    const CDisplayMouse mouse;
    mouse.move(start);
    testing::pump_events();
    if (ctrl) mouse.hold_ctrl(true);
    mouse.press(true);
    testing::pump_events();
    bool released = false;
    testing::CWhen when;
    const auto step = [&when, &mouse](wxPoint point) {
        when.then([] { return true; }, [&mouse, point] { mouse.move(point); });
    };
    for (int i = 1; i <= 4; ++i) step(start + wxPoint(0, 3 * i));
    for (int i = 1; i <= 8; ++i) step(start + wxPoint(0, 12) + (end - start - wxPoint(0, 12)) * i / 8);
    step(end + wxPoint(1, 0));
    step(end);
    when.then([] { return true; }, [&] {
        mouse.press(false);
        released = true;
    });
    const bool done = testing::pump_until([&] { return released; }, std::chrono::seconds(10));
    testing::pump_events();
    if (ctrl) mouse.hold_ctrl(false);
    testing::pump_events();
    return done;
}

class TreeDragDropTest : public ::testing::Test {
protected:
    TreeDragDropTest() {
        grid::create_grid_resources();
        register_format_processor_factory(FILE_FORMAT_TEXT, new_txt_format_processor);
    }
};

TEST_F(TreeDragDropTest, MoveAndCopyInOneTree) {
    PROJECT_WINDOW window;
    CTreeViewData& a_txt = window.node({u"项目文件", u"A", u"a.txt"});
    // Onto the folder that holds it a move does nothing; Ctrl copies under the same name.
    EXPECT_EQ(window.drop(window, a_txt, window.node({u"项目文件", u"A"})), DROP_EFFECT::none);
    EXPECT_EQ(names_in(window.folder(u"A")), (std::vector<std::u16string>{u"a.txt"}));
    EXPECT_FALSE(window.project->root.is_modified());
    EXPECT_EQ(window.drop(window, a_txt, window.node({u"项目文件", u"A"}), {true, false}), DROP_EFFECT::copy);
    EXPECT_EQ(names_in(window.folder(u"A")), (std::vector<std::u16string>{u"a.txt", u"a.txt"}));

    // A drop on a document goes into that document's folder: a.txt moves to the root.
    CFolder& a = window.folder(u"A");
    CDataFile* moved = static_cast<CDataFile*>(a.children.back().get());
    EXPECT_EQ(window.drop(window, window.node({u"项目文件", u"A", u"a.txt"}), window.node({u"项目文件", u"d.txt"})),
              DROP_EFFECT::move);
    EXPECT_EQ(names_in(window.project->root), (std::vector<std::u16string>{u"A", u"B", u"d.txt", u"a.txt"}));
    EXPECT_EQ(window.project->root.children.back().get(), moved);
    EXPECT_EQ(moved->parent, &window.project->root);
    EXPECT_EQ(window.view->selected_item()->file, moved);
    EXPECT_EQ(window.view->tree()->GetItemText(window.view->selected_item()->item), "a.txt");
    EXPECT_TRUE(window.project->root.is_modified());

    // Into folder B, then back onto "项目文件".
    window.drop(window, window.node({u"项目文件", u"d.txt"}), window.node({u"项目文件", u"B"}));
    EXPECT_EQ(names_in(window.folder(u"B")), (std::vector<std::u16string>{u"d.txt"}));
    window.drop(window, window.node({u"项目文件", u"B", u"d.txt"}), window.node({u"项目文件"}));
    EXPECT_EQ(names_in(window.project->root), (std::vector<std::u16string>{u"A", u"B", u"a.txt", u"d.txt"}));
    EXPECT_TRUE(window.folder(u"B").children.empty());
    EXPECT_TRUE(window.node({u"项目文件", u"B"}).children.empty());
}

// Where the display's mouse takes an item: just inside the start of its label, since the narrow
// tree pane may hide the rest of a long one.
wxPoint on_screen(const PROJECT_WINDOW& window, std::initializer_list<std::u16string_view> path) {
    const CTreeViewData& item = window.node(path);
    window.view->tree()->EnsureVisible(item.item);
    testing::pump_events();
    wxRect rect;
    EXPECT_TRUE(window.view->tree()->GetBoundingRect(item.item, rect, true));
    return window.view->tree()->ClientToScreen(wxPoint(rect.x + 6, rect.y + rect.height / 2));
}

// Places the window's frame on the display, where the mouse finds it.
void place(PROJECT_WINDOW& window, wxPoint at) {
    window.frame->Move(at);
    window.frame->Raise();
    testing::pump_events();
}

// The same through the display's mouse: a move into folder B, then a Ctrl copy back to the root.
TEST_F(TreeDragDropTest, MoveAndCopyWithTheMouse) {
    PROJECT_WINDOW window;
    place(window, {20, 20});
    ASSERT_TRUE(drag_with_the_mouse(on_screen(window, {u"项目文件", u"A", u"a.txt"}), on_screen(window, {u"项目文件", u"B"})));
    EXPECT_TRUE(window.folder(u"A").children.empty());
    EXPECT_EQ(names_in(window.folder(u"B")), (std::vector<std::u16string>{u"a.txt"}));
    ASSERT_TRUE(drag_with_the_mouse(on_screen(window, {u"项目文件", u"B", u"a.txt"}), on_screen(window, {u"项目文件"}), true));
    EXPECT_EQ(names_in(window.folder(u"B")), (std::vector<std::u16string>{u"a.txt"}));
    EXPECT_EQ(names_in(window.project->root), (std::vector<std::u16string>{u"A", u"B", u"d.txt", u"a.txt"}));
    EXPECT_EQ(window.view->tree()->GetItemText(window.view->selected_item()->item), "a.txt");
}

// Between two project windows the mouse copies; the source keeps its document.
TEST_F(TreeDragDropTest, CopyBetweenWindowsWithTheMouse) {
    PROJECT_WINDOW source;
    PROJECT_WINDOW target;
    place(source, {20, 20});
    place(target, {760, 20});
    ASSERT_TRUE(drag_with_the_mouse(on_screen(source, {u"项目文件", u"A", u"a.txt"}), on_screen(target, {u"项目文件", u"B"})));
    EXPECT_EQ(names_in(target.folder(u"B")), (std::vector<std::u16string>{u"a.txt"}));
    EXPECT_EQ(names_in(source.folder(u"A")), (std::vector<std::u16string>{u"a.txt"}));
    EXPECT_FALSE(source.project->root.is_modified());
    // The target's tree with its copy; the source's window may still show the drag's icon going
    // back, since the drop tells the source that nothing is to be removed. The tree's share of this
    // small frame would cut its labels, so the bar is moved out for the picture.
    static_cast<wxSplitterWindow*>(target.view->tree()->GetParent())->SetSashPosition(240);
    testing::pump_events();
    EXPECT_FALSE(testing::save_screenshot(*target.frame, "project_tree_after_drag").empty());
}

// A file list dragged in from elsewhere finds no format of the tree's: no drop, nothing changes.
TEST_F(TreeDragDropTest, FileListDraggedInChangesNothing) {
    PROJECT_WINDOW window;
    place(window, {20, 20});
    auto* other = new wxFrame(nullptr, wxID_ANY, "files", wxPoint(760, 20), wxSize(300, 300));
    auto* panel = new wxPanel(other);
    std::optional<wxDragResult> result;
    panel->Bind(wxEVT_MOTION, [&](wxMouseEvent& event) {
        if (!event.LeftIsDown() || result) return;
        wxFileDataObject files;
        files.AddFile("/tmp/dropped.txt");
        wxDropSource source(files, panel);
        result = source.DoDragDrop(wxDrag_CopyOnly);
    });
    other->Show();
    testing::pump_events();
    ASSERT_TRUE(drag_with_the_mouse(panel->ClientToScreen({150, 150}), on_screen(window, {u"项目文件", u"B"})));
    ASSERT_TRUE(result);
    EXPECT_NE(*result, wxDragCopy);
    EXPECT_NE(*result, wxDragMove);
    EXPECT_EQ(names_in(window.project->root), (std::vector<std::u16string>{u"A", u"B", u"d.txt"}));
    EXPECT_TRUE(window.folder(u"B").children.empty());
    EXPECT_FALSE(window.project->root.is_modified());
    other->Destroy();
    testing::pump_events();
}

TEST_F(TreeDragDropTest, DropsOnTheDictionaryTheMemoryOrEmptySpaceDoNothing) {
    PROJECT_WINDOW window;
    const CTreeViewData& d_txt = window.node({u"项目文件", u"d.txt"});
    const std::optional<std::string> block = window.view->drag_block_of(d_txt);
    ASSERT_TRUE(block);
    ASSERT_TRUE(window.view->accept_drag_data(PROJECT_WINDOW::carried(*block)));
    const std::list<CTreeViewData>& top = window.view->top_items();
    for (const CTreeViewData* onto : {&*std::next(top.begin()), &top.back()}) {
        SCOPED_TRACE(window.view->tree()->GetItemText(onto->item).utf8_string());
        const wxPoint point = window.point_of(*onto);
        EXPECT_EQ(window.view->query_drop_effect(point, {}), DROP_EFFECT::none);
        window.view->drop_item(point, {});
    }
    const wxPoint below_everything(5, window.view->tree()->GetClientSize().y - 3);
    EXPECT_EQ(window.view->query_drop_effect(below_everything, {}), DROP_EFFECT::none);
    window.view->drop_item(below_everything, {});
    EXPECT_EQ(names_in(window.project->root), (std::vector<std::u16string>{u"A", u"B", u"d.txt"}));
    EXPECT_FALSE(window.project->root.is_modified());
}

TEST_F(TreeDragDropTest, WhatNeverDrags) {
    PROJECT_WINDOW translation;
    EXPECT_FALSE(translation.view->drag_block_of(translation.node({u"项目文件", u"A"})));
    for (const CTreeViewData& top : translation.view->top_items()) EXPECT_FALSE(translation.view->drag_block_of(top));
    EXPECT_TRUE(translation.view->drag_block_of(translation.node({u"项目文件", u"d.txt"})));
    for (const PROJECT_KIND kind : {PROJECT_PROOFREADING, PROJECT_REVISION}) {
        SCOPED_TRACE(kind);
        PROJECT_WINDOW review(kind);
        EXPECT_FALSE(review.view->drag_block_of(review.node({u"项目文件", u"d.txt"})));
    }
}

TEST_F(TreeDragDropTest, BetweenWindowsACopyOnly) {
    PROJECT_WINDOW source;
    PROJECT_WINDOW target;
    const CTreeViewData& a_txt = source.node({u"项目文件", u"A", u"a.txt"});
    EXPECT_EQ(target.drop(source, a_txt, target.node({u"项目文件", u"B"}), {false, true}), DROP_EFFECT::none);
    EXPECT_TRUE(target.folder(u"B").children.empty());
    EXPECT_EQ(target.drop(source, a_txt, target.node({u"项目文件", u"B"})), DROP_EFFECT::copy);
    ASSERT_EQ(names_in(target.folder(u"B")), (std::vector<std::u16string>{u"a.txt"}));
    const auto& copy = static_cast<const CDataFile&>(*target.folder(u"B").children.front());
    EXPECT_NE(&copy, source.folder(u"A").children.front().get());
    EXPECT_EQ(copy.records.front().source, "A sentence.");
    EXPECT_EQ(target.view->selected_item()->file, &copy);
    // The source is unchanged.
    EXPECT_EQ(names_in(source.folder(u"A")), (std::vector<std::u16string>{u"a.txt"}));
    EXPECT_FALSE(source.project->root.is_modified());
}

TEST_F(TreeDragDropTest, ProjectsOfAnotherPairOrKindRefuse) {
    PROJECT_WINDOW target;
    for (PROJECT_WINDOW* source : {new PROJECT_WINDOW(PROJECT_TRANSLATION, 3), new PROJECT_WINDOW(PROJECT_PROOFREADING)}) {
        const std::unique_ptr<PROJECT_WINDOW> owned(source);
        // Review projects never start a drag; a forged block of one is refused all the same.
        const std::string block = write_tree_drag_data({TREE_DRAG_DATA::valid_marker, current_process_id(), 0,
                                                        reinterpret_cast<std::uintptr_t>(source->project.get()),
                                                        reinterpret_cast<std::uintptr_t>(&source->node({u"项目文件", u"d.txt"})), 0});
        EXPECT_FALSE(target.view->accept_drag_data(block));
        EXPECT_EQ(target.view->query_drop_effect(target.point_of(target.node({u"项目文件", u"B"})), {}), DROP_EFFECT::none);
    }
}

// Forged blocks are refused before any address in them is followed (the sanitizer build reports
// a followed one).
TEST_F(TreeDragDropTest, ForgedBlocksAreRefused) {
    PROJECT_WINDOW window;
    const std::string good = *window.view->drag_block_of(window.node({u"项目文件", u"d.txt"}));
    TREE_DRAG_DATA data = *read_tree_drag_data(good, current_process_id());
    struct Case {
        const char* what;
        std::string bytes;
    };
    auto with = [&](auto change) {
        TREE_DRAG_DATA forged = data;
        change(forged);
        return write_tree_drag_data(forged);
    };
    const Case cases[] = {
        {"marker 0", with([](TREE_DRAG_DATA& d) { d.marker = 0; })},
        {"39 bytes", good.substr(0, 39)},
        {"another process", with([](TREE_DRAG_DATA& d) { d.process_id += 1; })},
        {"no open project", with([](TREE_DRAG_DATA& d) { d.project = 0x10; })},
        {"no node of the project", with([](TREE_DRAG_DATA& d) { d.item = 0x10; })},
        {"a node of another address", with([](TREE_DRAG_DATA& d) { d.item += 8; })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(window.view->accept_drag_data(c.bytes));
        const wxPoint point = window.point_of(window.node({u"项目文件", u"B"}));
        EXPECT_EQ(window.view->query_drop_effect(point, {}), DROP_EFFECT::none);
        window.view->drop_item(point, {});
    }
    EXPECT_TRUE(window.folder(u"B").children.empty());
}

TEST_F(TreeDragDropTest, SavedAndReopenedTheTreeIsTheDroppedOne) {
    testing::TempDir folder;
    const std::filesystem::path path = folder.path() / "moved.qtp";
    {
        PROJECT_WINDOW window;
        window.drop(window, window.node({u"项目文件", u"d.txt"}), window.node({u"项目文件", u"A"}));
        window.drop(window, window.node({u"项目文件", u"A", u"a.txt"}), window.node({u"项目文件", u"B"}), {true, false});
        std::FILE* stream = std::fopen(path.c_str(), "wb");
        ASSERT_NE(stream, nullptr);
        EXPECT_TRUE(window.project->save(stream));
        std::fclose(stream);
    }
    std::string error;
    const std::unique_ptr<CProjectFile> reopened = CProjectFile::load(path, error);
    ASSERT_TRUE(reopened) << error;
    EXPECT_EQ(names_in(reopened->root), (std::vector<std::u16string>{u"A", u"B"}));
    EXPECT_EQ(names_in(static_cast<CFolder&>(*reopened->root.children[0])), (std::vector<std::u16string>{u"a.txt", u"d.txt"}));
    EXPECT_EQ(names_in(static_cast<CFolder&>(*reopened->root.children[1])), (std::vector<std::u16string>{u"a.txt"}));
}

}  // namespace
}  // namespace qelt
