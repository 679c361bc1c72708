/*
 * Checks the setup of file dialogs and what the show functions hand back. The setup functions
 * return plain values (wildcard, start folder, name, style, title), so tables of cases compare
 * them without opening a window. The show functions run with a modal hook registered, which
 * answers each dialog in place of a user. The last chosen folder outlives the call that chose it,
 * so in the final test the order of steps matters: a choice comes first, then the setups that
 * depend on it.
 */
#include "grid/file_dialogs.h"

#include "grid/wx_text.h"
#include "testing/temp_dir.h"
#include "testing/ui.h"

#include <gtest/gtest.h>
#include <wx/filedlg.h>
#include <wx/frame.h>
#include <wx/modalhook.h>

#include <filesystem>
#include <string>
#include <vector>

namespace qelt::grid {
namespace {

// Converts explicitly to UTF-8, so the Chinese titles and filters compare the same whatever the
// locale.
std::string utf8(const wxString& text) {
    return text.ToStdString(wxConvUTF8);
}

TEST(FileDialogFilters, PatternsMatchEitherCase) {
    struct Case {
        std::u16string pattern;
        std::u16string widened;
    };
    // The spelling given stays first, then the lower and upper case forms that are not there yet:
    // "*.Docx" gains two, "*.qpr" only "*.QPR". A pattern that already lists both cases, or has no
    // letters, comes back unchanged.
    const Case cases[] = {
        {u"*.qpr", u"*.qpr;*.QPR"},
        {u"*.QPR", u"*.QPR;*.qpr"},
        {u"*.Docx", u"*.Docx;*.docx;*.DOCX"},
        {u"*.txt;*.csv", u"*.txt;*.TXT;*.csv;*.CSV"},
        {u"*.*", u"*.*"},
        {u"*.gguf;*.GGUF", u"*.gguf;*.GGUF"},
    };
    for (const Case& c : cases) {
        // Narrowing unit by unit is enough here because the patterns are ASCII.
        SCOPED_TRACE(std::string(c.pattern.begin(), c.pattern.end()));
        EXPECT_EQ(case_insensitive_pattern(c.pattern), c.widened);
    }
    // Descriptions and patterns alternate between bars. Only the pattern part is widened; the
    // "(*.qpr)" inside the description stays as written.
    EXPECT_EQ(utf8(make_wildcard({{u"翻译项目(*.qpr)", u"*.qpr"}, {u"所有文件(*.*)", u"*.*"}})),
              "翻译项目(*.qpr)|*.qpr;*.QPR|所有文件(*.*)|*.*");
}

TEST(FileDialogFilters, DefaultExtensionOnlyForNamesWithout) {
    // The extension is passed without its dot. One already in the name wins, and an empty default
    // adds nothing, not even a dot.
    EXPECT_EQ(with_default_extension("/a/b/report", u"txt"), std::filesystem::path("/a/b/report.txt"));
    EXPECT_EQ(with_default_extension("/a/b/report.csv", u"txt"), std::filesystem::path("/a/b/report.csv"));
    EXPECT_EQ(with_default_extension("/a/b/report", u""), std::filesystem::path("/a/b/report"));
}

// Gives each test its own folder with one file, "a.qpr", and one subfolder, "sub". Other names
// used in the cases, such as "gone.qpr" or "none", do not exist, and the expected results rest on
// that.
class FileDialogSetupTest : public ::testing::Test {
protected:
    FileDialogSetupTest() {
        std::filesystem::create_directories(folder / "sub");
        testing::write_file_bytes(folder / "a.qpr", "x");
    }
    testing::TempDir folder;
};

TEST_F(FileDialogSetupTest, StartFolderAndNameFromThePath) {
    const std::string base = folder.path().string();
    const std::string other = (folder / "sub").string();
    // `path` and `initial_folder` are the inputs; `folder` and `file` are what the setup must
    // hold.
    struct Case {
        const char* name;
        FILE_DIALOG_KIND kind;
        std::string path;
        std::string initial_folder;
        std::string folder;
        std::string file;
    };
    // An existing file brings its own folder, even against a given initial folder. Otherwise the
    // initial folder wins, then the path's folder if it exists, then nothing: "new.qpr" starts in
    // `other` when that is given and in `base` when not. Opening drops the name of a missing file,
    // while saving keeps it, since a new name is normal there. Choosing several files uses only
    // the initial folder.
    const Case cases[] = {
        {"open existing file", FILE_DIALOG_KIND::open, base + "/a.qpr", other, base, "a.qpr"},
        {"open a file that is gone", FILE_DIALOG_KIND::open, base + "/gone.qpr", "", base, ""},
        {"open gone, folder given", FILE_DIALOG_KIND::open, base + "/gone.qpr", other, other, ""},
        {"open in a missing folder", FILE_DIALOG_KIND::open, base + "/none/gone.qpr", "", "", ""},
        {"open a folder path", FILE_DIALOG_KIND::open, base + "/", "", base, ""},
        {"open without a path", FILE_DIALOG_KIND::open, "", other, other, ""},
        {"save a new name", FILE_DIALOG_KIND::save, base + "/new.qpr", "", base, "new.qpr"},
        {"save a new name, folder given", FILE_DIALOG_KIND::save, base + "/new.qpr", other, other, "new.qpr"},
        {"save over an existing file", FILE_DIALOG_KIND::save, base + "/a.qpr", other, base, "a.qpr"},
        {"save into a folder", FILE_DIALOG_KIND::save, base + "/", "", base, ""},
        {"save in a missing folder", FILE_DIALOG_KIND::save, base + "/none/new.qpr", "", "", "new.qpr"},
        {"several ignore the path", FILE_DIALOG_KIND::open_several, base + "/a.qpr", other, other, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FILE_DIALOG_REQUEST request;
        request.initial_folder = c.initial_folder;
        const FILE_DIALOG_SETUP setup = make_file_dialog_setup(c.kind, request, c.path);
        EXPECT_EQ(utf8(setup.folder), c.folder);
        EXPECT_EQ(utf8(setup.name), c.file);
    }
}

TEST_F(FileDialogSetupTest, RelativePathIsTakenFromTheWorkingFolder) {
    const std::filesystem::path previous = std::filesystem::current_path();
    // The working folder belongs to the whole process, so it is changed only around the call and
    // put back before the checks. The setup must therefore have made the folder absolute by the
    // time it returns.
    std::filesystem::current_path(folder.path());
    const FILE_DIALOG_SETUP setup = make_file_dialog_setup(FILE_DIALOG_KIND::open, {}, "a.qpr");
    std::filesystem::current_path(previous);
    EXPECT_EQ(utf8(setup.folder), folder.path().string());
    EXPECT_EQ(utf8(setup.name), "a.qpr");
}

TEST(FileDialogSetup, StyleAndTitleByKind) {
    struct Case {
        FILE_DIALOG_KIND kind;
        long style;
        const char* title;
    };
    // Styles are compared whole, so an extra flag fails as well as a missing one.
    const Case cases[] = {
        {FILE_DIALOG_KIND::open, wxFD_OPEN | wxFD_FILE_MUST_EXIST, "打开"},
        {FILE_DIALOG_KIND::save, wxFD_SAVE | wxFD_OVERWRITE_PROMPT, "另存为"},
        {FILE_DIALOG_KIND::open_several, wxFD_OPEN | wxFD_FILE_MUST_EXIST | wxFD_MULTIPLE, "打开"},
    };
    for (const Case& c : cases) {
        const FILE_DIALOG_SETUP setup = make_file_dialog_setup(c.kind, {}, {});
        EXPECT_EQ(setup.style, c.style);
        EXPECT_EQ(utf8(setup.title), c.title);
    }
    // A title in the request replaces the default one for the kind.
    FILE_DIALOG_REQUEST request;
    request.title = u"导入记忆库";
    EXPECT_EQ(utf8(make_file_dialog_setup(FILE_DIALOG_KIND::open, request, {}).title), "导入记忆库");
}

// Answers every modal dialog with Cancel, noting what each file dialog was shown with.
class CCancellingHook : public wxModalDialogHook {
public:
    struct SEEN {
        std::string title, folder, name, wildcard;
        long style = 0;
        wxWindow* parent = nullptr;
    };
    // In the order shown; the texts are copies, so they can be read after the dialogs are gone.
    std::vector<SEEN> seen;

protected:
    // wxWidgets calls this before showing a dialog; any result but wxID_NONE becomes the result of
    // ShowModal, and the dialog never appears.
    int Enter(wxDialog* dialog) override {
        // Other dialogs are cancelled too, but not noted. GetFilename is meant for single choices,
        // so a dialog for several files is noted with an empty name.
        if (auto* file_dialog = dynamic_cast<wxFileDialog*>(dialog))
            seen.push_back({utf8(file_dialog->GetMessage()), utf8(file_dialog->GetDirectory()),
                            file_dialog->HasFlag(wxFD_MULTIPLE) ? "" : utf8(file_dialog->GetFilename()),
                            utf8(file_dialog->GetWildcard()), file_dialog->GetWindowStyle(),
                            file_dialog->GetParent()});
        return wxID_CANCEL;
    }
    void Exit(wxDialog*) override {}
};

TEST_F(FileDialogSetupTest, EachDialogShowsOnceAndCancelLeavesTheOutputsAlone) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "owner");
    frame->Show();
    frame->Raise();
    testing::pump_events();
    CCancellingHook hook;
    hook.Register();

    FILE_DIALOG_REQUEST request;
    request.filters = {{u"翻译项目(*.qpr)", u"*.qpr"}};
    request.default_extension = u"qpr";
    request.title = u"打开项目";
    std::filesystem::path path = folder / "a.qpr";
    // An arbitrary value that must survive the cancelled calls.
    int index = 7;
    EXPECT_FALSE(show_open_file_dialog(request, path, &index));
    EXPECT_EQ(path, folder / "a.qpr");
    EXPECT_EQ(index, 7);

    request.title = u"保存项目";
    EXPECT_FALSE(show_save_file_dialog(request, path, nullptr));
    EXPECT_EQ(path, folder / "a.qpr");

    std::filesystem::path chosen_folder = "unchanged";
    std::vector<std::filesystem::path> names = {"kept"};
    request.title = u"导入文件";
    request.initial_folder = folder.path();
    // Cancel gives -1 here, where the single-file functions give false.
    EXPECT_EQ(show_open_files_dialog(request, chosen_folder, names, &index), -1);
    EXPECT_EQ(chosen_folder, "unchanged");
    EXPECT_EQ(names, std::vector<std::filesystem::path>{"kept"});
    hook.Unregister();

    // Proves one dialog per call, and guards the indexing below.
    ASSERT_EQ(hook.seen.size(), 3u);
    const char* titles[] = {"打开项目", "保存项目", "导入文件"};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(titles[i]);
        EXPECT_EQ(hook.seen[i].title, titles[i]);
        EXPECT_EQ(hook.seen[i].wildcard, "翻译项目(*.qpr)|*.qpr;*.QPR");
        // The first two dialogs take this folder from the path, the third from `initial_folder`.
        EXPECT_EQ(hook.seen[i].folder, folder.path().string());
    }
    EXPECT_EQ(hook.seen[0].name, "a.qpr");
    EXPECT_EQ(hook.seen[1].name, "a.qpr");
    EXPECT_TRUE(hook.seen[1].style & wxFD_OVERWRITE_PROMPT);
    EXPECT_TRUE(hook.seen[2].style & wxFD_MULTIPLE);
    // Destroy only schedules the deletion of a top-level window; handling events afterwards lets
    // it happen.
    frame->Destroy();
    testing::pump_events();
}

// Answers every modal dialog with OK after choosing the path, as a user picking that file does.
class CChoosingHook : public wxModalDialogHook {
public:
    // Registered for exactly its own lifetime, so the enclosing block decides which dialogs it
    // answers.
    explicit CChoosingHook(std::filesystem::path path) : path_(std::move(path)) { Register(); }
    ~CChoosingHook() override { Unregister(); }

protected:
    int Enter(wxDialog* dialog) override {
        // Must happen before OK is returned, because the caller then reads the choice from the
        // dialog.
        if (auto* file_dialog = dynamic_cast<wxFileDialog*>(dialog)) file_dialog->SetPath(utf8_to_wx(path_.string()));
        return wxID_OK;
    }
    void Exit(wxDialog*) override {}

private:
    std::filesystem::path path_;
};

// Where the user last chose a file is where a dialog opens next when its caller names no folder:
// an export that proposes only a name opens among the documents just imported, not in the folder
// the program was started from.
TEST_F(FileDialogSetupTest, NamesWithoutAFolderFollowTheLastChosenFolder) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "owner");
    frame->Show();
    testing::pump_events();
    const std::string sub = (folder / "sub").string();
    FILE_DIALOG_REQUEST request;
    request.filters = {{u"Word文件(*.docx)", u"*.docx"}};
    {
        // "b.docx" is never created: the hook answers before the dialog could look for it.
        CChoosingHook hook(folder / "sub" / "b.docx");
        std::filesystem::path chosen;
        std::vector<std::filesystem::path> names;
        ASSERT_EQ(show_open_files_dialog(request, chosen, names), 1);
        EXPECT_EQ(chosen, folder / "sub");
    }
    struct Case {
        const char* name;
        FILE_DIALOG_KIND kind;
        std::string path;
        std::string folder;
        std::string file;
    };
    // The request is empty in each case, so `sub` can only come from the choice made above. The
    // last path names an existing folder, which wins over the remembered one.
    const Case cases[] = {
        {"save a proposed name", FILE_DIALOG_KIND::save, "report_", sub, "report_"},
        {"save without a name", FILE_DIALOG_KIND::save, "", sub, ""},
        {"open without a path", FILE_DIALOG_KIND::open, "", sub, ""},
        {"open several", FILE_DIALOG_KIND::open_several, "", sub, ""},
        {"a path with its folder keeps it", FILE_DIALOG_KIND::save, folder.path().string() + "/x.csv",
         folder.path().string(), "x.csv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FILE_DIALOG_SETUP setup = make_file_dialog_setup(c.kind, {}, c.path);
        EXPECT_EQ(utf8(setup.folder), c.folder);
        EXPECT_EQ(utf8(setup.name), c.file);
    }
    // A file chosen in a single-file dialog moves the folder on as well.
    {
        // "a.qpr" lies one level above `sub`, so the remembered folder visibly changes.
        CChoosingHook hook(folder / "a.qpr");
        std::filesystem::path path = "export.csv";
        ASSERT_TRUE(show_save_file_dialog(request, path));
        EXPECT_EQ(path, folder / "a.qpr");
    }
    // The same "report_" that started in `sub` before now starts in the parent folder.
    EXPECT_EQ(utf8(make_file_dialog_setup(FILE_DIALOG_KIND::save, {}, "report_").folder), folder.path().string());
    frame->Destroy();
    testing::pump_events();
}

}  // namespace
}  // namespace qelt::grid
