#pragma once
// Answers the modal dialogs of a window test in order, in place of the user, and records what
// each asked. A step either answers at once (the dialog never runs) or lets the dialog run and
// acts inside its modal loop, so the dialog's own button handlers (validation) take part.

#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <wx/dialog.h>
#include <wx/modalhook.h>

namespace qelt::testing {

class CDialogScript final : public wxModalDialogHook {
public:
    // Returns the answer, or wxID_NONE to let the dialog run modally (the step then acts through
    // CallAfter, e.g. with press()).
    using STEP = std::function<int(wxDialog& dialog)>;

    CDialogScript() { Register(); }
    ~CDialogScript() override { Unregister(); }

    void then(STEP step) { steps_.push_back(std::move(step)); }
    // Ends the next dialog with the id; for a file dialog the path is chosen first.
    void answer(int id, std::filesystem::path path = {});
    // Lets the next dialog run, then clicks the button with the id inside its modal loop. A
    // dialog that stays open after the click is counted in stayed_open and cancelled.
    void press(int button_id, std::function<void(wxDialog&)> before = {});
    // Lets the next dialog run and clicks the buttons with the ids in turn inside its modal loop (the
    // dialogs those clicks open take the following steps). A dialog still open after the last click
    // ends with wxID_ABORT, so a test fails instead of waiting.
    void press_in_turn(std::vector<int> button_ids);

    // "caption|message" of every dialog asked, in order (file and other dialogs as "caption|").
    std::vector<std::string> asked;
    int stayed_open = 0;
    // Dialogs left when the script has no step are cancelled.
    bool all_answered() const { return steps_.empty(); }

protected:
    int Enter(wxDialog* dialog) override;
    void Exit(wxDialog*) override {}

private:
    std::deque<STEP> steps_;
};

}  // namespace qelt::testing
