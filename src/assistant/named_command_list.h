#pragma once
// The working copy that a command dialog edits: the user's named commands in their order, the
// one shown, and the checks of a name the user types. Names are unique byte for byte; the copy
// reaches its owner only when the dialog closes.

#include "project/text_file.h"
#include "textcore/utf8.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qelt {

inline constexpr const char* COMMAND_NAME_EMPTY = "名称为空。";
inline constexpr const char* COMMAND_NAME_TAKEN = "已存在同名的记录。";

// COMMAND has a UTF-8 `name`.
template <typename COMMAND>
class CNamedCommandList {
public:
    // Shows the first command; "新建" and "导入" add only below `limit`.
    CNamedCommandList(std::vector<COMMAND> commands, std::size_t limit) : commands_(std::move(commands)), limit_(limit) {
        select(0);
    }

    const std::vector<COMMAND>& commands() const { return commands_; }
    // The command shown, -1 for none.
    int current() const { return current_; }
    COMMAND* current_command() { return current_ >= 0 ? &commands_[static_cast<std::size_t>(current_)] : nullptr; }
    // Shows the command at the index; none when it is outside the list.
    void select(int index) { current_ = index >= 0 && index < static_cast<int>(commands_.size()) ? index : -1; }

    bool can_add() const { return commands_.size() < limit_; }
    bool can_move_up() const { return current_ > 0; }
    bool can_move_down() const { return current_ >= 0 && current_ + 1 < static_cast<int>(commands_.size()); }

    // The checks of a name asked from the user: the name is trimmed in place; the refusal, or
    // empty to accept it. A new name may match no command; a new name for the current command
    // may match only that one.
    std::u16string check_new_name(std::u16string& name) const { return check_name(name, -1); }
    std::u16string check_rename(std::u16string& name) const { return check_name(name, current_); }

    // Appends the command and shows it; false (nothing added) at the limit.
    bool add(COMMAND command) {
        if (!can_add()) return false;
        commands_.push_back(std::move(command));
        current_ = static_cast<int>(commands_.size()) - 1;
        return true;
    }
    // Deletes the current command; the one now at its place is shown, else the one before it.
    void remove_current() {
        if (current_ < 0) return;
        commands_.erase(commands_.begin() + current_);
        select(std::min(current_, static_cast<int>(commands_.size()) - 1));
    }
    void rename_current(std::string name) {
        if (COMMAND* command = current_command()) command->name = std::move(name);
    }
    // Swaps the current command with its neighbour (-1 up, 1 down) and keeps showing it.
    bool move_current(int step) {
        if (step < 0 ? !can_move_up() : !can_move_down()) return false;
        const int other = current_ + (step < 0 ? -1 : 1);
        std::swap(commands_[static_cast<std::size_t>(current_)], commands_[static_cast<std::size_t>(other)]);
        current_ = other;
        return true;
    }

protected:
    std::vector<COMMAND> commands_;
    int current_ = -1;

private:
    std::u16string check_name(std::u16string& name, int except) const {
        name = std::u16string(trim_spaces_w(name));
        if (name.empty()) return utf8_to_wide_replacing(COMMAND_NAME_EMPTY);
        const std::string utf8 = wide_to_utf8_replacing(name);
        for (std::size_t i = 0; i < commands_.size(); ++i)
            if (static_cast<int>(i) != except && commands_[i].name == utf8) return utf8_to_wide_replacing(COMMAND_NAME_TAKEN);
        return {};
    }

    std::size_t limit_;
};

}  // namespace qelt
