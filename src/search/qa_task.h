#pragma once
// The quality check of a whole data file as a long task, and the check tree whose boxes set the
// option word that decides which problems are listed.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "base/task_runner.h"
#include "search/qa_checks.h"

namespace qelt {

using QA_OPTION_BITS = std::uint32_t;
// Every check listed but the count of style codes.
inline constexpr QA_OPTION_BITS QA_DEFAULT_OPTIONS = 0xFFFFDFFF;
// Options the tree offers that no check reads yet.
inline constexpr QA_OPTION_BITS QA_IGNORE_NUMBERING = 0x20000000;
inline constexpr QA_OPTION_BITS QA_OTHER = 0x4000;

// Checks every unit of a data file in order and keeps the problems of the units that have any.
class CQATask {
public:
    CQATask(const CProjectFile& project, const CDataFile& file,
            std::vector<const CDictionaryDatabase*> dictionaries);

    // The task's body: checks units until the last or a stop request; the progress position is
    // the index of the unit in work, out of the file's unit count.
    void run(CTaskProgress& progress);

    // Read after the task has returned: whether every unit was checked, and the problems found,
    // in unit order (also those of a stopped task).
    bool completed() const { return completed_; }
    std::vector<CQAProblemCollection>& results() { return results_; }

    CQACheckContext& context() { return context_; }

private:
    CQACheckContext context_;
    std::vector<CQAProblemCollection> results_;
    bool completed_ = false;
};

// Starts the task on the runner; the runner posts WM_PROGRESS_DONE to the sink when it returned.
// The task must live until the runner was joined.
bool start_qa_task(CTaskRunner& runner, CQATask& task, std::shared_ptr<platform::IMessageSink> sink);

// Check-box states of the tree's items.
inline constexpr int QA_ITEM_UNCHECKED = 1;
inline constexpr int QA_ITEM_CHECKED = 2;
inline constexpr int QA_ITEM_PARTLY_CHECKED = 3;

// The check tree without its window: eight groups of checks, each item with the option bits it
// stands for and the state of its box. A click on a box changes the item, its children and its
// parents, and sets or clears the item's bits in the option word.
class CQACheckTree {
public:
    struct ITEM {
        std::string_view label;
        QA_OPTION_BITS value = 0;
        std::size_t parent = no_item;
        std::vector<std::size_t> children;
        int state = QA_ITEM_CHECKED;
    };
    static constexpr std::size_t no_item = static_cast<std::size_t>(-1);

    CQACheckTree();

    const std::vector<ITEM>& items() const { return items_; }
    // The item of a label, no_item when there is none.
    std::size_t find(std::string_view label) const;
    QA_OPTION_BITS option_word() const { return options_; }
    std::size_t selected() const { return selected_; }

    // A click on an item: only a click on its check box changes anything; whether the click was
    // handled. The callback gets the new option word.
    bool on_click(std::size_t item, bool on_check_box);
    std::function<void(QA_OPTION_BITS)> on_options_changed;

private:
    std::size_t add(std::string_view label, QA_OPTION_BITS value, std::size_t parent);
    void set_state_below(std::size_t item, int state);
    void update_parents(std::size_t item);

    std::vector<ITEM> items_;
    QA_OPTION_BITS options_ = 0xFFFFFFFF;
    std::size_t selected_ = no_item;
};

}  // namespace qelt
