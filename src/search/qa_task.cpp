/*
 * Checks a data file's records one after another and models the tree of boxes that chooses the
 * checks. start_qa_task gives the runner a closure that calls run, which passes the shared context
 * and a record index to check_translation_quality and stores any collection that got problems. The
 * tree works separately: its constructor lays groups and children out in one flat vector linked by
 * indices. A click then pushes the new state down to the children, recomputes it upwards, changes
 * the option word and reports that word through on_options_changed.
 */
#include "search/qa_task.h"

#include <algorithm>

#include "project/data_file.h"

namespace qelt {

CQATask::CQATask(const CProjectFile& project, const CDataFile& file,
                 std::vector<const CDictionaryDatabase*> dictionaries)
    : context_(project, file, std::move(dictionaries)) {}

void CQATask::run(CTaskProgress& progress) {
    const std::size_t count = context_.file.records.size();
    progress.set_total(count);
    CQAProblemCollection found;
    for (std::size_t record = 0; record < count; ++record) {
        progress.set_position(record);
        // A stopped task hands back what it found so far.
        if (progress.stop_requested()) return;
        // The same collection serves the next record while no problem turns up. Once moved into
        // results_ it is replaced by a fresh one, because a moved-from object must not be relied
        // on to be empty.
        if (check_translation_quality(context_, found, record) == 0) continue;
        found.record_index = record;
        results_.push_back(std::move(found));
        found = CQAProblemCollection();
    }
    // Reached only when no stop request ended the loop, so completed_ stays false for a stopped
    // task.
    progress.set_position(count);
    completed_ = true;
}

bool start_qa_task(CTaskRunner& runner, CQATask& task, std::shared_ptr<platform::IMessageSink> sink) {
    return runner.start([&task](CTaskProgress& progress) { task.run(progress); }, std::move(sink));
}

CQACheckTree::CQACheckTree() {
    struct GROUP {
        std::string_view label;
        QA_OPTION_BITS value;
        std::vector<std::pair<std::string_view, QA_OPTION_BITS>> children;
    };
    // A group's value is what a click on it adds or removes: "拼写" holds bit 2, which no child
    // carries, and "译文长度" leaves out the numbering option of its third child.
    const GROUP groups[] = {
        {"术语", QA_TERM, {}},
        {"拼写", 6, {{"错词", QA_GARBLED_TEXT}}},
        {"样式码", 0x3000, {{"基本样式码", QA_PLACEHOLDER}, {"全部样式码", QA_STYLE_CODE_COUNT}}},
        {"非译成分", 0x78,
         {{"数字", QA_NUMBER}, {"符号", QA_CODE}, {"网页地址", QA_WEB_ADDRESS}, {"电子邮件", QA_EMAIL_ADDRESS}}},
        {"标点符号", 0x180, {{"句尾", QA_SENTENCE_END}, {"匹配", QA_PAIRED_MARK}}},
        {"译文长度", 0xC00, {{"未翻译", QA_UNTRANSLATED}, {"长度比例", QA_LENGTH}, {"忽略序号", QA_IGNORE_NUMBERING}}},
        {"一句多译", QA_CONSISTENCY, {}},
        {"其他", QA_OTHER, {}},
    };
    for (const GROUP& group : groups) {
        // The group goes in before its children because add writes each child's index into its
        // parent: "拼写" gets index 1 and its child 2, "样式码" gets 3 and its children 4 and 5.
        const std::size_t parent = add(group.label, group.value, no_item);
        for (const auto& [label, value] : group.children) add(label, value, parent);
    }
    // The count of style codes is off at first.
    const std::size_t counts = find("全部样式码");
    // Set directly rather than through on_click, so no callback runs and nothing becomes selected.
    // The other child stays checked, which makes the group partly checked.
    items_[counts].state = QA_ITEM_UNCHECKED;
    items_[items_[counts].parent].state = QA_ITEM_PARTLY_CHECKED;
    options_ &= ~QA_STYLE_CODE_COUNT;
}

std::size_t CQACheckTree::add(std::string_view label, QA_OPTION_BITS value, std::size_t parent) {
    items_.push_back({label, value, parent, {}, QA_ITEM_CHECKED});
    const std::size_t item = items_.size() - 1;
    if (parent != no_item) items_[parent].children.push_back(item);
    return item;
}

std::size_t CQACheckTree::find(std::string_view label) const {
    const auto found = std::find_if(items_.begin(), items_.end(), [&](const ITEM& item) { return item.label == label; });
    return found == items_.end() ? no_item : static_cast<std::size_t>(found - items_.begin());
}

bool CQACheckTree::on_click(std::size_t item, bool on_check_box) {
    if (item >= items_.size() || !on_check_box) return false;
    // A partly checked item becomes unchecked.
    const bool was_unchecked = items_[item].state == QA_ITEM_UNCHECKED;
    // The first click on "样式码", partly checked at the start, unchecks both children and clears
    // 0x3000; the next click checks both and sets 0x3000.
    set_state_below(item, was_unchecked ? QA_ITEM_CHECKED : QA_ITEM_UNCHECKED);
    update_parents(item);
    selected_ = item;
    if (was_unchecked) {
        options_ |= items_[item].value;
    } else {
        options_ &= ~items_[item].value;
    }
    if (on_options_changed) on_options_changed(options_);
    return true;
}

void CQACheckTree::set_state_below(std::size_t item, int state) {
    items_[item].state = state;
    for (const std::size_t child : items_[item].children) set_state_below(child, state);
}

void CQACheckTree::update_parents(std::size_t item) {
    for (std::size_t parent = items_[item].parent; parent != no_item; parent = items_[parent].parent) {
        const std::vector<std::size_t>& children = items_[parent].children;
        const int first = items_[children.front()].state;
        const bool same = std::all_of(children.begin(), children.end(),
                                      [&](std::size_t child) { return items_[child].state == first; });
        const int state = same ? first : QA_ITEM_PARTLY_CHECKED;
        // An ancestor's state depends only on the states of its direct children, so once one
        // parent is unchanged, nothing above it can change.
        if (items_[parent].state == state) return;
        items_[parent].state = state;
    }
}

}  // namespace qelt
