// Writing the translated Word document: every part that holds units is written again from the
// model's tree of its imported bytes, with the paragraphs of translated units rebuilt from the
// translations and their codes as the writer reaches them, and the package is written with those
// parts replaced. A copy of an element keeps the address of its name in the part's bytes, which
// is how a copied text box still finds its rebuilt paragraphs.
#include <algorithm>
#include <functional>
#include <list>
#include <map>
#include <set>
#include <sstream>
#include <unordered_map>

#include "formats/word/docx_format_processor.h"
#include "office/package_writer.h"
#include "project/data_file.h"
#include "office/xml_text.h"
#include "office/xml_writer.h"

namespace qelt {

namespace {

constexpr char kExportError[] = "无法导出Word文件。";
constexpr char kSaveError[] = "保存文件出错。";

bool is_translated(const CTranslationRecord& record) { return !record.target.empty() || !record.target_tags.empty(); }

bool is_run_or_wrapper(const XML_NODE& node) { return node.name == "w:r" || is_run_wrapper(node.name); }

// A run without content, or with only its properties.
bool is_empty_run(const XML_NODE& run) {
    return run.children.empty() || (run.children.size() == 1 && run.children.front().name == "w:rPr");
}

// What a formatting code does to the run properties it applies to.
// A closing change takes an element of the same name out, and puts its own in only where there
// was none and it has attributes ("w:b" with "w:val" "0").
struct PROPERTY_CHANGE {
    bool valid = false;
    bool closing = false;
    XML_NODE element;
};

// The imported element a numbered code stands for; for a return to the default value, the element
// it ends (the table keeps those under the closing kind, one per return, in order).
PROPERTY_CHANGE numbered_property_change(TAG_CODE code, const UNIT_TAG_TABLE& table) {
    PROPERTY_CHANGE change;
    const auto entries = table.find(tag_kind(code));
    const std::uint32_t number = tag_number(code);
    if (entries == table.end() || number == 0 || number > entries->second.size())
        return change;
    if (const XML_NODE* entry = entries->second[number - 1]) {
        change.valid = true;
        change.element = *entry;
        return change;
    }
    const auto ended = table.find(tag_kind(code) | TAG_CLOSING_BIT);
    const auto returns = std::count(entries->second.begin(), entries->second.begin() + number, nullptr);
    if (ended == table.end() || static_cast<std::size_t>(returns) > ended->second.size())
        return change;
    change.valid = true;
    change.closing = true;
    change.element.name = ended->second[returns - 1]->name;
    return change;
}

// The underline element of an opening underline code: the n-th opening code of a translation
// takes the n-th underline of its unit (the last one once they run out), so a wave or a double
// line stays what it was; a single line where the unit had none.
XML_NODE underline_element(const UNIT_TAG_TABLE& table, std::size_t& underlines) {
    const auto entries = table.find(TAG_UNDERLINE);
    if (entries != table.end() && !entries->second.empty() && entries->second.front() != nullptr)
        return *entries->second[std::min(underlines++, entries->second.size() - 1)];
    XML_NODE single;
    single.name = "w:u";
    single.attributes.push_back({"w:val", "single"});
    return single;
}

// The change a formatting code makes to run properties; none for a code that has no element.
// Numbered kinds take the imported property element from the table.
PROPERTY_CHANGE property_change(TAG_CODE code, const UNIT_TAG_TABLE& table, std::size_t& underlines) {
    const TAG_CODE kind = tag_kind(code);
    const bool closing = is_closing_tag(code);
    PROPERTY_CHANGE change;
    const auto simple = [&](std::string_view name, std::string_view value) {
        change.valid = true;
        change.closing = closing;
        change.element.name = name;
        if (!value.empty())
            change.element.attributes.push_back({"w:val", value});
        return change;
    };
    switch (kind) {
        case TAG_BOLD: return simple("w:b", closing ? "0" : "");
        case TAG_ITALIC: return simple("w:i", closing ? "false" : "");
        case TAG_UNDERLINE:
            if (closing)
                return simple("w:u", "none");
            change.valid = true;
            change.element = underline_element(table, underlines);
            return change;
        case TAG_SUPERSCRIPT: return simple("w:vertAlign", closing ? "baseline" : "superscript");
        case TAG_SUBSCRIPT: return simple("w:vertAlign", closing ? "baseline" : "subscript");
        case TAG_STRIKE: return simple(tag_number(code) == 2 ? "w:dstrike" : "w:strike", "");
        case TAG_HIDDEN: return simple("w:vanish", "");
        case TAG_STYLE:
        case TAG_FONT:
        case TAG_FONT_SIZE:
        case TAG_COLOR: return numbered_property_change(code, table);
        default: return change;
    }
}

// True when both elements are absent or have the same names, attributes and children.
bool same_xml_tree(const XML_NODE* a, const XML_NODE* b) {
    if (a == nullptr || b == nullptr)
        return a == b;
    if (a->kind != b->kind || a->name != b->name || a->attributes.size() != b->attributes.size())
        return false;
    for (std::size_t i = 0; i < a->attributes.size(); ++i)
        if (a->attributes[i].name != b->attributes[i].name || a->attributes[i].value != b->attributes[i].value)
            return false;
    auto child = b->children.begin();
    for (const XML_NODE& own : a->children) {
        if (child == b->children.end() || !same_xml_tree(&own, &*child))
            return false;
        ++child;
    }
    return child == b->children.end();
}

// The rebuilt children of a paragraph: the hyperlink wrapper that new runs go into, if any, and
// the run being written.
class CParagraphWriter {
public:
    CParagraphWriter(XML_CHILDREN& children, std::list<std::string>& strings) : children_(children), strings_(strings) {}

    // The source hyperlink whose copy holds the runs that follow; none for the paragraph itself.
    const XML_NODE* link() const { return link_; }

    // Makes the runs that follow go into a copy of `link` (none: into the paragraph). Entering the
    // link that is open already changes nothing; any other ends the open wrapper, which is dropped
    // when nothing went into it.
    void enter_link(const XML_NODE* link) {
        if (same_element(link, link_))
            return;
        drop_empty_run();
        drop_empty_wrapper();
        link_ = link;
        wrapper_ = nullptr;
        content_ = nullptr;
        if (link == nullptr)
            return;
        wrapper_ = &children_.emplace_back();
        wrapper_->name = link->name;
        wrapper_->attributes.assign(link->attributes.begin(), link->attributes.end());
        content_ = wrapper_;
        const XML_NODE* source_content = run_wrapper_content(*link);
        if (source_content == link)
            return;
        // A content control keeps its properties; the runs go into a content element of its own.
        for (const XML_NODE& child : link->children) {
            if (&child != source_content) {
                wrapper_->children.push_back(child);
                continue;
            }
            content_ = &wrapper_->children.emplace_back();
            content_->name = child.name;
            content_->attributes.assign(child.attributes.begin(), child.attributes.end());
        }
    }

    // Appends a node as it is to the paragraph or the open wrapper.
    void append(const XML_NODE& node) {
        drop_empty_run();
        container().push_back(node);
    }

    void start_run(const XML_NODE* properties) {
        drop_empty_run();
        XML_NODE& run = container().emplace_back();
        run.name = "w:r";
        if (properties != nullptr)
            run.children.push_back(*properties);
        run_ = &run;
    }

    void text(std::string_view text) {
        if (!text.empty())
            write_run_text(strings_, *run_, text);
    }
    void object(const XML_NODE& node) { run_->children.push_back(node); }

    // An object that came from a run of other properties (a footnote reference in its character
    // style) goes into a run of those properties; the current run goes on after it.
    void object_in_properties(const XML_NODE& node, const XML_NODE* properties) {
        const XML_NODE* current = find_xml_child(*run_, "w:rPr");
        if (same_xml_tree(properties, current)) {
            object(node);
            return;
        }
        const bool has_current = current != nullptr;
        XML_NODE kept_properties;
        if (has_current)
            kept_properties = *current;
        start_run(properties);
        object(node);
        start_run(has_current ? &kept_properties : nullptr);
    }

    // Nodes that stand beside runs: the current run ends before them and goes on after them.
    void place_beside(const std::vector<const XML_NODE*>& nodes) {
        const XML_NODE* properties = find_xml_child(*run_, "w:rPr");
        XML_NODE kept_properties;
        if (properties != nullptr)
            kept_properties = *properties;
        drop_empty_run();
        for (const XML_NODE* node : nodes)
            container().push_back(*node);
        start_run(properties != nullptr ? &kept_properties : nullptr);
    }

    // Ends the run being written; a run without content is dropped.
    void end_run() { drop_empty_run(); }

    // Ends the paragraph: an empty run or wrapper at its end is dropped.
    void finish() { enter_link(nullptr); }

private:
    // Copies of an element share the address of its name in the part's bytes.
    static bool same_element(const XML_NODE* a, const XML_NODE* b) {
        return a == b || (a != nullptr && b != nullptr && a->name.data() == b->name.data());
    }

    XML_CHILDREN& container() { return content_ != nullptr ? content_->children : children_; }

    void drop_empty_run() {
        XML_CHILDREN& list = container();
        if (run_ != nullptr && is_empty_run(*run_) && !list.empty() && &list.back() == run_)
            list.pop_back();
        run_ = nullptr;
    }

    void drop_empty_wrapper() {
        if (wrapper_ != nullptr && content_->children.empty() && !children_.empty() && &children_.back() == wrapper_)
            children_.pop_back();
    }

    XML_CHILDREN& children_;
    std::list<std::string>& strings_;
    const XML_NODE* link_ = nullptr;
    XML_NODE* wrapper_ = nullptr;
    XML_NODE* content_ = nullptr;  // where the wrapper's runs go: the wrapper or its content element
    XML_NODE* run_ = nullptr;
};

// The element ids of the model's runs by the address of their name, which the export's trees share.
using RUN_IDS = std::unordered_map<const char*, std::uint32_t>;

// Where a unit covers part of a run.
struct RUN_SPAN_REF {
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
    int unit = 0;
    bool first = false;  // the unit's translation goes here
};

// A mark that stood between the runs of a translated unit, and the run of the unit (counted
// from 1) that it stood before.
struct ANCHORED_MARK {
    const XML_NODE* node = nullptr;
    std::size_t run = 0;
};

// A translation's formatting codes grouped by their offset; each group starts a run.
std::map<std::uint32_t, std::vector<TAG_CODE>> code_groups(const CTranslationRecord& record) {
    std::map<std::uint32_t, std::vector<TAG_CODE>> groups;
    for (const TAG_CODE code : record.target_tags)
        if (code >= TAG_FIRST_FORMATTING_KIND)
            groups[tag_offset(code)].push_back(code);
    return groups;
}

class CPartExporter {
public:
    CPartExporter(const CDocxFormatProcessor& processor, const std::vector<CTranslationRecord>& records,
                  const RUN_IDS& run_ids, const OOXML_PART_HEAD& head, const EXPORT_OPTIONS& options, bool bilingual)
        : processor_(processor), index_(*processor.element_index()), records_(records), run_ids_(run_ids),
          head_(head), options_(options), bilingual_(bilingual) {}

    // Notes the paragraphs of the units, all of one part, for rewriting when the part is written.
    void add_units(const std::vector<int>& units) {
        for (const int unit : units) {
            const DOCX_PARAGRAPH* paragraph = index_.paragraph_of(processor_.units[unit].front().element_id);
            if (paragraph == nullptr)
                continue;
            PENDING_PARAGRAPH& pending = pending_[paragraph->node->name.data()];
            pending.paragraph = paragraph;
            pending.units.push_back(unit);
        }
    }

    // The part with its paragraphs rebuilt. Each paragraph is rebuilt only when the writer reaches
    // it and released once written, so the part is never held twice; the paragraphs of a text box
    // are reached inside the run that holds the box, wherever that run went.
    std::string serialize() {
        std::ostringstream out;
        write_xml_node(out, *head_.root, part_bytes(),
                       [this](const XML_NODE& element) { return rebuilt_paragraph(element); });
        return std::move(out).str();
    }

private:
    struct PENDING_PARAGRAPH {
        const DOCX_PARAGRAPH* paragraph = nullptr;
        std::vector<int> units;
    };

    std::string_view part_bytes() const {
        return {reinterpret_cast<const char*>(head_.bytes.data()), head_.bytes.size()};
    }

    std::unique_ptr<XML_NODE> rebuilt_paragraph(const XML_NODE& element) {
        if (element.name != "w:p")
            return nullptr;
        const auto pending = pending_.find(element.name.data());
        if (pending == pending_.end())
            return nullptr;
        const PENDING_PARAGRAPH paragraph = std::move(pending->second);
        pending_.erase(pending);
        return rewrite_paragraph(*paragraph.paragraph, paragraph.units);
    }

    bool translated(int unit) const {
        return static_cast<std::size_t>(unit) < records_.size() && is_translated(records_[unit]);
    }

    // The paragraph with its units written, or none when it stays as it is.
    std::unique_ptr<XML_NODE> rewrite_paragraph(const DOCX_PARAGRAPH& paragraph, const std::vector<int>& units) {
        const XML_NODE& p = *paragraph.node;
        const bool any_translated = std::any_of(units.begin(), units.end(), [&](int u) { return translated(u); });
        const bool doubled = bilingual_ && (any_translated || !options_.omit_identical) &&
                             (processor_.units[units.front()].front().element_id & kTextBoxIdFlag) == 0;
        if (!any_translated && !doubled)
            return nullptr;
        spans_.clear();
        consumed_.clear();
        anchored_marks_.clear();
        marks_in_front_.clear();
        coded_marks_.clear();
        for (const int unit : units)
            note_unit(unit);
        auto rebuilt = std::make_unique<XML_NODE>();
        rebuilt->name = p.name;
        rebuilt->attributes.assign(p.attributes.begin(), p.attributes.end());
        CParagraphWriter writer(rebuilt->children, strings_);
        for (const XML_NODE& child : p.children) {
            if (consumed_.contains(child.name.data()))
                continue;
            if (const XML_NODE* content = is_run_wrapper(child.name) ? run_wrapper_content(child) : nullptr) {
                writer.enter_link(&child);
                for (const XML_NODE& member : content->children) {
                    if (member.name == "w:r")
                        rewrite_run(member, writer);
                    else if (!consumed_.contains(member.name.data()))
                        writer.append(member);
                }
                continue;
            }
            writer.enter_link(nullptr);
            if (child.name == "w:r")
                rewrite_run(child, writer);
            else
                writer.append(child);
        }
        writer.finish();
        if (doubled)
            insert_source(p, *rebuilt);
        return rebuilt;
    }

    // Files the unit's spans under their runs, and marks the fields and inline objects of a
    // translated unit as consumed: its codes place them again.
    void note_unit(int unit) {
        const DOCX_UNIT& spans = processor_.units[unit];
        const bool is_translated = translated(unit);
        bool placed = false;
        for (std::size_t k = 0; k < spans.size(); ++k) {
            const UNIT_SPAN& span = spans[k];
            if (index_.run_map.contains(span.element_id)) {
                spans_[span.element_id].push_back({span.offset, span.length, unit, is_translated && !placed});
                placed = true;
                continue;
            }
            if (!is_translated)
                continue;
            if (const auto field = index_.field_map.find(span.element_id); field != index_.field_map.end())
                consume_field_runs(*field->second, k + 1 < spans.size() ? spans[k + 1].element_id : 0);
            else if (const auto object = index_.inline_object_map.find(span.element_id);
                     object != index_.inline_object_map.end())
                consumed_.insert(object->second->name.data());
        }
        if (is_translated)
            note_marks(p_of(spans), unit);
    }

    const XML_NODE* p_of(const DOCX_UNIT& spans) const {
        const DOCX_PARAGRAPH* paragraph = index_.paragraph_of(spans.front().element_id);
        return paragraph != nullptr ? paragraph->node : nullptr;
    }

    // Marks that stand between the runs of a translated unit (bookmark and range starts and ends,
    // proofing and permission marks, tracked deletions) keep their place among its runs without
    // becoming codes. The unit's formatting codes cut its source into stretches, as the
    // translation's codes cut the translation into runs, and the n-th stretch comes back as the
    // n-th run. A mark where one stretch ends and the next begins goes back before the run of that
    // next stretch. A mark inside a stretch (between two runs of the same formatting) goes to the
    // edge of that stretch's run that keeps a range around its text: a range start before it,
    // every other mark after it. Where the translation has fewer runs, a mark stays where it
    // stood, behind the translation once the unit's runs have given up their text; only a range
    // start then moves in front of the translation, so that the range still holds text. Marks
    // that stand side by side keep their order, so a bookmark that marks a point stays a point.
    // A mark inside a stretch has a code of its own in the unit: where the translation keeps that
    // code, the mark goes where the code stands instead.
    void note_marks(const XML_NODE* p, int unit) {
        // Most paragraphs hold no mark, and most marks stand outside the runs of a unit (a
        // bookmark round a field at the paragraph's end); finding a unit's stretches costs a
        // rebuild of its text, so it waits for a mark between two of its runs.
        if (p == nullptr || std::none_of(p->children.begin(), p->children.end(),
                                         [](const XML_NODE& child) { return is_mark_element(child.name); }))
            return;
        std::vector<RUN_STRETCHES> runs = unit_runs(unit);
        if (runs.size() < 2)
            return;
        bool stretched = false;
        std::size_t translation_runs = 0;
        const RUN_STRETCHES* previous = nullptr;
        std::vector<const XML_NODE*> pending;  // marks that stand in one place, in their order
        const auto place_pending = [&](const RUN_STRETCHES& next) {
            if (!pending.empty() && !stretched) {
                note_coded_marks(unit, find_stretches(unit, runs));
                translation_runs = code_groups(records_[unit]).size() + 1;
                stretched = true;
            }
            std::erase_if(pending, [&](const XML_NODE* mark) {
                if (!placed_by_code(unit, mark))
                    return false;
                consumed_.insert(mark->name.data());
                return true;
            });
            for (std::size_t k = 0; k < pending.size(); ++k) {
                const XML_NODE* mark = pending[k];
                const bool point = k + 1 < pending.size() && ends_range(*pending[k + 1], *mark);
                const bool range_start = is_range_start_element(mark->name) && !point;
                std::size_t before_run = next.first;
                if (next.first == previous->last)
                    before_run = range_start ? previous->last : previous->last + 1;
                if (before_run <= translation_runs && before_run > 1) {
                    anchored_marks_[unit].push_back({mark, before_run});
                } else if (range_start) {
                    marks_in_front_[unit].push_back(mark);
                } else {
                    continue;
                }
                consumed_.insert(mark->name.data());
            }
            pending.clear();
        };
        std::size_t runs_seen = 0;
        for (const XML_NODE& child : p->children) {
            const RUN_STRETCHES* held = nullptr;
            std::size_t held_count = 0;
            for (const RUN_STRETCHES& run : runs) {
                if (!holds(child, run.node))
                    continue;
                held = held == nullptr ? &run : held;
                ++held_count;
            }
            if (held != nullptr) {
                if (previous != nullptr)
                    place_pending(*held);
                pending.clear();
                runs_seen += held_count;
                if (runs_seen >= runs.size())
                    return;
                previous = &runs[static_cast<std::size_t>(held - runs.data()) + held_count - 1];
                continue;
            }
            if (previous != nullptr && is_mark_element(child.name) && !consumed_.contains(child.name.data()))
                pending.push_back(&child);
        }
    }

    // A run of a unit, with the stretches (counted from 1) that its text starts and ends in.
    struct RUN_STRETCHES {
        const XML_NODE* node = nullptr;
        std::size_t first = 0;
        std::size_t last = 0;
    };

    // The unit's runs in their order, their stretches not found yet.
    std::vector<RUN_STRETCHES> unit_runs(int unit) const {
        std::vector<RUN_STRETCHES> runs;
        for (const UNIT_SPAN& span : processor_.units[unit]) {
            const XML_NODE* run = run_node(span.element_id);
            if (run != nullptr && (runs.empty() || runs.back().node != run))
                runs.push_back({run, 0, 0});
        }
        return runs;
    }

    // Gives each of the unit's runs the stretches of the unit's source that its text starts and
    // ends in. Its formatting codes cut the source: a new stretch starts at every offset that
    // holds a formatting code. The text's extents are those of the unit's spans whose elements
    // the index holds, so they meet the runs in the order `unit_runs` found them. Returns the
    // marks that have codes, by their number.
    std::vector<const XML_NODE*> find_stretches(int unit, std::vector<RUN_STRETCHES>& runs) const {
        std::vector<TAG_CODE> codes;
        UNIT_TAG_TABLE table;
        std::vector<SPAN_EXTENT> extents;
        build_unit_text(index_, processor_.units[unit], codes, table, &extents);
        std::set<std::uint32_t> cuts;
        std::size_t next_code = 0;
        std::size_t filled = 0;
        for (std::size_t k = 0; k < extents.size(); ++k) {
            const std::size_t codes_end = k + 1 < extents.size() ? extents[k + 1].first_code : codes.size();
            for (; next_code < std::min(codes_end, codes.size()); ++next_code)
                if (codes[next_code] >= TAG_FIRST_FORMATTING_KIND)
                    cuts.insert(tag_offset(codes[next_code]));
            const XML_NODE* run = run_node(extents[k].element_id);
            if (run == nullptr)
                continue;
            const std::size_t stretch = cuts.size() + 1;
            if (filled > 0 && runs[filled - 1].node == run) {
                runs[filled - 1].last = stretch;
                continue;
            }
            if (filled == runs.size())
                break;
            runs[filled].first = stretch;
            runs[filled].last = stretch;
            ++filled;
        }
        const auto marks = table.find(TAG_MARK);
        return marks != table.end() ? std::move(marks->second) : std::vector<const XML_NODE*>{};
    }

    // Notes the unit's coded marks whose codes its translation keeps, within its text.
    void note_coded_marks(int unit, const std::vector<const XML_NODE*>& marks) {
        const CTranslationRecord& record = records_[unit];
        for (const TAG_CODE code : record.target_tags) {
            const std::uint32_t number = tag_number(code);
            if ((code & TAG_VALID_BIT) != 0 && tag_kind(code) == TAG_MARK && number >= 1 && number <= marks.size() &&
                tag_offset(code) <= record.target.size())
                coded_marks_[unit].insert(marks[number - 1]);
        }
    }

    bool placed_by_code(int unit, const XML_NODE* mark) const {
        const auto marks = coded_marks_.find(unit);
        return marks != coded_marks_.end() && marks->second.contains(mark);
    }

    // True when `end` closes the range that `start` opens ("w:bookmarkEnd" after "w:bookmarkStart"
    // of the same id).
    static bool ends_range(const XML_NODE& end, const XML_NODE& start) {
        if (!is_range_start_element(start.name) || !start.name.ends_with("Start") || !end.name.ends_with("End"))
            return false;
        const std::string_view kind = start.name.substr(0, start.name.size() - 5);
        if (end.name.substr(0, end.name.size() - 3) != kind)
            return false;
        const XML_ATTRIBUTE* start_id = find_xml_attribute(start, "w:id");
        const XML_ATTRIBUTE* end_id = find_xml_attribute(end, "w:id");
        return start_id != nullptr && end_id != nullptr && start_id->value == end_id->value;
    }

    const XML_NODE* run_node(std::uint32_t id) const {
        const auto run = index_.run_map.find(id);
        return run != index_.run_map.end() ? run->second->node : nullptr;
    }

    // True when the paragraph child is the node or a wrapper around it.
    static bool holds(const XML_NODE& child, const XML_NODE* node) {
        if (&child == node)
            return true;
        if (child.name == "w:r")
            return false;
        return std::any_of(child.children.begin(), child.children.end(),
                           [&](const XML_NODE& member) { return holds(member, node); });
    }

    // The runs of a complex field, from its begin run up to the next span's run.
    void consume_field_runs(const DOCX_COMPLEX_FIELD& field, std::uint32_t next_id) {
        const auto next_run = index_.run_map.find(next_id);
        const XML_NODE* stop = next_run != index_.run_map.end() ? next_run->second->node : nullptr;
        const auto paragraph = index_.field_paragraphs.find(field.node);
        if (paragraph == index_.field_paragraphs.end())
            return;
        bool inside = false;
        for (const XML_NODE& child : paragraph->second->children) {
            if (&child == field.node)
                inside = true;
            if (&child == stop)
                break;
            if (inside)
                consumed_.insert(child.name.data());
        }
    }

    void rewrite_run(const XML_NODE& run, CParagraphWriter& writer) {
        const auto id = run_ids_.find(run.name.data());
        const auto spans = id == run_ids_.end() ? spans_.end() : spans_.find(id->second);
        if (spans == spans_.end() ||
            std::none_of(spans->second.begin(), spans->second.end(), [&](const RUN_SPAN_REF& ref) {
                return translated(ref.unit);
            })) {
            writer.append(run);
            return;
        }
        RUN_TEXT content;
        read_run_content(content, *index_.run_map.at(id->second), index_);
        std::vector<RUN_SPAN_REF> refs = spans->second;
        std::stable_sort(refs.begin(), refs.end(),
                         [](const RUN_SPAN_REF& a, const RUN_SPAN_REF& b) { return a.offset < b.offset; });
        const XML_NODE* properties = find_xml_child(run, "w:rPr");
        const XML_NODE* link = writer.link();
        writer.start_run(properties);
        CSourceWriter source{content, writer};
        std::size_t position = 0;
        const std::size_t length = content.text.size();
        for (const RUN_SPAN_REF& ref : refs) {
            const std::size_t start = std::clamp<std::size_t>(ref.offset, position, length);
            const std::size_t end = std::clamp<std::size_t>(std::size_t{ref.offset} + ref.length, start, length);
            if (!translated(ref.unit)) {
                source.write(position, end, false);
                position = end;
                continue;
            }
            std::vector<TAG_CODE> source_codes;
            UNIT_TAG_TABLE table;
            processor_.build_unit_text(ref.unit, source_codes, table);
            source.write(position, start, false);
            source.write_uncoded_at(start, table);
            source.skip_objects(end, table);
            if (ref.first) {
                if (const auto marks = marks_in_front_.find(ref.unit); marks != marks_in_front_.end())
                    writer.place_beside(marks->second);
                write_translation(ref.unit, writer, properties, link);
            }
            position = end;
        }
        source.write(position, length, true);
        writer.end_run();
    }

    // The run's own text and objects, written from where the last write stopped.
    struct CSourceWriter {
        const RUN_TEXT& content;
        CParagraphWriter& writer;
        std::size_t next_object = 0;

        void write(std::size_t from, std::size_t to, bool objects_at_end) {
            const std::string_view text = content.text;
            while (next_object < content.objects.size()) {
                const auto& [position, node] = content.objects[next_object];
                if (position > to || (position == to && !objects_at_end))
                    break;
                if (position >= from) {
                    writer.text(text.substr(from, position - from));
                    from = position;
                    writer.object(*node);
                }
                ++next_object;
            }
            if (from < to)
                writer.text(text.substr(from, to - from));
        }

        // Writes the objects at the start of a translated stretch that its codes do not place
        // again: those before the unit's first character, which get no code. An object of a
        // stretch without text (a footnote reference of its own run) is coded and left out here.
        void write_uncoded_at(std::size_t start, const UNIT_TAG_TABLE& table) {
            for (; next_object < content.objects.size() && content.objects[next_object].first == start; ++next_object)
                if (!is_coded(content.objects[next_object].second, table))
                    writer.object(*content.objects[next_object].second);
        }

        // Steps over the objects inside a translated stretch, and over those at its end that its
        // codes place again.
        void skip_objects(std::size_t end, const UNIT_TAG_TABLE& table) {
            while (next_object < content.objects.size() &&
                   (content.objects[next_object].first < end ||
                    (content.objects[next_object].first == end && is_coded(content.objects[next_object].second, table))))
                ++next_object;
        }

        static bool is_coded(const XML_NODE* node, const UNIT_TAG_TABLE& table) {
            return std::any_of(table.begin(), table.end(), [&](const auto& entry) {
                return std::find(entry.second.begin(), entry.second.end(), node) != entry.second.end();
            });
        }
    };

    // Writes the unit's translation from the current run on. Its formatting codes start new runs,
    // and its link codes move the runs into and out of copies of the unit's hyperlinks; the run's
    // own formatting and hyperlink are taken up again afterwards for the rest of its text.
    void write_translation(int unit, CParagraphWriter& writer, const XML_NODE* run_properties,
                           const XML_NODE* run_link) {
        const CTranslationRecord& record = records_[unit];
        std::vector<TAG_CODE> source_codes;
        UNIT_TAG_TABLE table;
        std::vector<SPAN_EXTENT> extents;
        build_unit_text(index_, processor_.units[unit], source_codes, table, &extents);
        std::vector<bool> used(source_codes.size(), false);
        const std::map<std::uint32_t, std::vector<TAG_CODE>> groups = code_groups(record);
        const auto anchored = anchored_marks_.find(unit);
        std::size_t translation_run = 1;
        const std::string_view target = record.target;
        XML_NODE base;
        if (run_properties != nullptr)
            base = *run_properties;
        bool has_base = run_properties != nullptr;
        std::size_t underlines = 0;
        std::size_t position = 0;
        for (const auto& [offset, codes] : groups) {
            const std::size_t at = std::min<std::size_t>(offset, target.size());
            write_target(writer, table, unit, position, at, false);
            position = std::max(position, at);
            writer.end_run();
            writer.enter_link(link_after(codes, table, writer.link()));
            ++translation_run;
            if (anchored != anchored_marks_.end())
                for (const ANCHORED_MARK& mark : anchored->second)
                    if (mark.run == translation_run)
                        writer.append(*mark.node);
            XML_NODE properties;
            if (writer.link() != nullptr) {
                // Inside a hyperlink the runs look like the link's own; they leave the base alone.
                const bool built = build_run_properties(codes, table, underlines,
                                                        first_run_properties(*writer.link()), properties);
                writer.start_run(built ? &properties : nullptr);
                continue;
            }
            const SOURCE_FORMATTING source = source_formatting(codes, source_codes, extents, used);
            const XML_NODE* start_properties = has_base ? &base : nullptr;
            if (source.run != nullptr)
                start_properties = find_xml_child(*source.run, "w:rPr");
            if (build_run_properties(source.run != nullptr ? source.unmatched : codes, table, underlines,
                                     start_properties, properties)) {
                writer.start_run(&properties);
                base = properties;
                has_base = true;
            } else {
                writer.start_run(nullptr);
                has_base = false;
            }
        }
        write_target(writer, table, unit, position, target.size(), true);
        place_unplaced_objects(writer, table, source_codes, unit);
        if (groups.empty())
            return;
        writer.end_run();
        writer.enter_link(run_link);
        writer.start_run(run_properties);
    }

    // The source run whose formatting a group of a translation's codes brings back, with those of
    // its codes that the run's properties do not hold already.
    struct SOURCE_FORMATTING {
        const XML_NODE* run = nullptr;  // none: the codes apply to the properties written before
        std::vector<TAG_CODE> unmatched;
    };

    // The run outside links in front of whose text the unit text builder made the group's first
    // code: the text after the group takes that run's properties whole (its character spacing,
    // capitals, shading and every other property no code stands for), and the group's codes that
    // the builder made elsewhere are applied to them. Each source code serves one group.
    SOURCE_FORMATTING source_formatting(const std::vector<TAG_CODE>& group, const std::vector<TAG_CODE>& source_codes,
                                        const std::vector<SPAN_EXTENT>& extents, std::vector<bool>& used) const {
        SOURCE_FORMATTING result;
        std::size_t piece = extents.size();
        const auto piece_of = [&](std::size_t code) {
            std::size_t found = extents.size();
            for (std::size_t k = 0; k < extents.size() && extents[k].first_code <= code; ++k)
                found = k;
            return found;
        };
        for (const TAG_CODE code : group) {
            const TAG_CODE value = code & ~TAG_OFFSET_MASK;
            bool matched = false;
            for (std::size_t i = 0; i < source_codes.size() && !matched; ++i) {
                if (used[i] || (source_codes[i] & ~TAG_OFFSET_MASK) != value)
                    continue;
                if (piece == extents.size())
                    piece = piece_of(i);
                if (piece_of(i) == piece)
                    matched = used[i] = true;
            }
            if (!matched)
                result.unmatched.push_back(code);
        }
        if (piece == extents.size())
            return result;
        const auto run = index_.run_map.find(extents[piece].element_id);
        if (run != index_.run_map.end() && index_.hyperlink_of(run->second) == nullptr)
            result.run = run->second->node;
        else
            result.unmatched = group;
        return result;
    }

    // The hyperlink that the text after a group of codes lies in. Each link code leaves the open
    // one; an opening code enters its hyperlink when the unit has it.
    static const XML_NODE* link_after(const std::vector<TAG_CODE>& codes, const UNIT_TAG_TABLE& table,
                                      const XML_NODE* open) {
        const XML_NODE* link = open;
        for (const TAG_CODE code : codes) {
            if (tag_kind(code) != TAG_LINK)
                continue;
            link = nullptr;
            if (is_closing_tag(code))
                continue;
            if (const XML_NODE* found = table_entry(table, code); found != nullptr && is_run_wrapper(found->name))
                return found;
        }
        return link;
    }

    // The run properties of a hyperlink's first run, or none.
    static const XML_NODE* first_run_properties(const XML_NODE& link) {
        const XML_NODE* content = run_wrapper_content(link);
        const XML_NODE* run = content != nullptr ? find_xml_child(*content, "w:r") : nullptr;
        return run != nullptr ? find_xml_child(*run, "w:rPr") : nullptr;
    }

    static bool build_run_properties(const std::vector<TAG_CODE>& codes, const UNIT_TAG_TABLE& table,
                                     std::size_t& underlines, const XML_NODE* base, XML_NODE& out) {
        std::vector<XML_NODE> list;
        if (base != nullptr)
            for (const XML_NODE& child : base->children)
                list.push_back(child);
        for (const TAG_CODE code : codes) {
            const PROPERTY_CHANGE change = property_change(code, table, underlines);
            if (!change.valid)
                continue;
            const XML_NODE& element = change.element;
            const auto same = std::find_if(list.begin(), list.end(),
                                           [&](const XML_NODE& held) { return held.name == element.name; });
            if (same != list.end()) {
                if (change.closing)
                    list.erase(same);
                else
                    *same = element;
            } else if (!change.closing || !element.attributes.empty()) {
                list.push_back(element);
            }
        }
        if (list.empty())
            return false;
        out = XML_NODE{};
        out.name = "w:rPr";
        for (XML_NODE& element : list)
            out.children.push_back(std::move(element));
        return true;
    }

    void write_target(CParagraphWriter& writer, const UNIT_TAG_TABLE& table, int unit, std::size_t from,
                      std::size_t to, bool final) {
        const CTranslationRecord& record = records_[unit];
        const std::string_view target = record.target;
        to = std::min(to, target.size());
        if (from > to)
            return;
        for (const TAG_CODE code : record.target_tags) {
            if ((code & (TAG_VALID_BIT | TAG_ELEMENT_BIT)) != (TAG_VALID_BIT | TAG_ELEMENT_BIT))
                continue;
            const std::size_t offset = tag_offset(code);
            if (offset < from || offset > to || (offset == to && !final))
                continue;
            // An object is written once, where its first code stands; a mark only where the
            // paragraph gave it up to its code.
            const XML_NODE* node = table_entry(table, code);
            if (node == nullptr || (tag_kind(code) == TAG_MARK && !placed_by_code(unit, node)) ||
                !placed_.insert(node).second)
                continue;
            writer.text(target.substr(from, offset - from));
            from = offset;
            place_element(writer, unit, *node);
        }
        writer.text(target.substr(from, to - from));
    }

    static const XML_NODE* table_entry(const UNIT_TAG_TABLE& table, TAG_CODE code) {
        const auto entries = table.find(tag_kind(code));
        const std::uint32_t number = tag_number(code);
        if (entries == table.end() || number == 0 || number > entries->second.size())
            return nullptr;
        return entries->second[number - 1];
    }

    // The unit's objects that no code of the translation placed (its codes were left out) go
    // after it in their source order, so that no footnote, picture or field is lost; each once.
    // A mark whose code was left out stayed in the paragraph.
    void place_unplaced_objects(CParagraphWriter& writer, const UNIT_TAG_TABLE& table,
                                const std::vector<TAG_CODE>& source_codes, int unit) {
        for (const TAG_CODE code : source_codes)
            if (const XML_NODE* node =
                    (code & TAG_ELEMENT_BIT) != 0 && tag_kind(code) != TAG_MARK ? table_entry(table, code) : nullptr;
                node != nullptr && placed_.insert(node).second)
                place_element(writer, unit, *node);
        for (const TAG_CODE kind : {TAG_OBJECT, TAG_FOOTNOTE}) {
            const auto entries = table.find(kind);
            if (entries == table.end())
                continue;
            for (const XML_NODE* node : entries->second)
                if (node != nullptr && placed_.insert(node).second)
                    place_element(writer, unit, *node);
        }
        placed_.clear();
    }

    // The imported run of the unit that holds an object, or none.
    const XML_NODE* source_run_of(int unit, const XML_NODE& object) const {
        for (const UNIT_SPAN& span : processor_.units[unit]) {
            const auto run = index_.run_map.find(span.element_id);
            if (run == index_.run_map.end())
                continue;
            for (const XML_NODE& child : run->second->node->children)
                if (&child == &object)
                    return run->second->node;
        }
        return nullptr;
    }

    void place_element(CParagraphWriter& writer, int unit, const XML_NODE& node) {
        if (node.name == "w:r") {
            const std::vector<const XML_NODE*> field = collect_complex_field(node);
            if (!field.empty())
                writer.place_beside(field);
        } else if (node.name == "w:fldSimple" || node.name == "w:smartTag" || is_mark_element(node.name)) {
            writer.place_beside({&node});
        } else {
            const XML_NODE* run = source_run_of(unit, node);
            writer.object_in_properties(node, run != nullptr ? find_xml_child(*run, "w:rPr") : nullptr);
        }
    }

    // The runs of a field from its begin run through the run that ends it; none without an end.
    std::vector<const XML_NODE*> collect_complex_field(const XML_NODE& begin) const {
        const auto paragraph = index_.field_paragraphs.find(&begin);
        if (paragraph == index_.field_paragraphs.end())
            return {};
        std::vector<const XML_NODE*> runs;
        for (const XML_NODE& child : paragraph->second->children) {
            if (&child == &begin || !runs.empty())
                runs.push_back(&child);
            if (!runs.empty() && child.name == "w:r")
                for (const XML_NODE& item : child.children)
                    if (item.name == "w:fldChar")
                        if (const XML_ATTRIBUTE* type = find_xml_attribute(item, "w:fldCharType");
                            type != nullptr && type->value == "end")
                            return runs;
        }
        return {};
    }

    // The paragraphs of text boxes inside a copy of source runs show their source text: their name
    // moves out of the part's bytes, so the writer no longer takes them for the imported ones.
    void keep_source_paragraphs(XML_NODE& copy) const {
        static constexpr char kParagraphName[] = "w:p";
        if (copy.name == "w:p" && pending_.contains(copy.name.data()))
            copy.name = kParagraphName;
        for (XML_NODE& child : copy.children)
            keep_source_paragraphs(child);
    }

    // Puts the imported runs of the paragraph and a line break in front of its translated runs.
    void insert_source(const XML_NODE& imported, XML_NODE& exported) {
        std::size_t first = 0;
        std::size_t last = 0;
        bool found = false;
        std::size_t i = 0;
        for (const XML_NODE& child : imported.children) {
            if (is_run_or_wrapper(child)) {
                if (!found)
                    first = i;
                last = i;
                found = true;
            }
            ++i;
        }
        if (!found || first >= exported.children.size())
            return;
        auto at = std::next(exported.children.begin(), static_cast<std::ptrdiff_t>(first));
        auto source = std::next(imported.children.begin(), static_cast<std::ptrdiff_t>(first));
        for (std::size_t k = first; k <= last; ++k, ++source)
            keep_source_paragraphs(*exported.children.insert(at, *source));
        XML_NODE& line_break = *exported.children.emplace(at);
        line_break.name = "w:r";
        line_break.children.emplace_back().name = "w:br";
    }

    const CDocxFormatProcessor& processor_;
    const DOCX_ELEMENT_INDEX& index_;
    const std::vector<CTranslationRecord>& records_;
    const RUN_IDS& run_ids_;
    const OOXML_PART_HEAD& head_;
    const EXPORT_OPTIONS& options_;
    bool bilingual_;
    std::list<std::string> strings_;
    std::unordered_map<const char*, PENDING_PARAGRAPH> pending_;  // by the address of the paragraph's name
    std::map<std::uint32_t, std::vector<RUN_SPAN_REF>> spans_;
    std::set<const char*> consumed_;
    std::map<int, std::vector<const XML_NODE*>> marks_in_front_;  // by unit
    std::map<int, std::vector<ANCHORED_MARK>> anchored_marks_;   // by unit, in their order
    std::map<int, std::set<const XML_NODE*>> coded_marks_;       // by unit: placed where their codes stand
    std::set<const XML_NODE*> placed_;  // objects the translation being written has placed
};

}  // namespace

std::string CDocxFormatProcessor::export_file_ex(const std::filesystem::path& path, const EXPORT_OPTIONS& options,
                                                 int mode) {
    if (owner == nullptr)
        return kExportError;
    return export_records(path, owner->records, options, mode);
}

std::string CDocxFormatProcessor::export_records(const std::filesystem::path& path,
                                                 const std::vector<CTranslationRecord>& records,
                                                 const EXPORT_OPTIONS& options, int mode) const {
    if (!index_ || !package_)
        return kExportError;
    // Each part is rewritten once with all its units.
    std::map<const OOXML_PART_HEAD*, std::vector<int>> parts;
    std::vector<const OOXML_PART_HEAD*> order;
    for (std::size_t i = 0; i < units.size() && i < records.size(); ++i) {
        if (units[i].empty())
            continue;
        const std::uint32_t id = units[i].front().element_id;
        const OOXML_PART_HEAD* head = nullptr;
        if (id < kFootnotesPartId)
            head = &main_part_->head;
        else if (id < 0xC0000000u)
            head = &main_part_->footnotes.head;
        else if (const CDocxHeaderFooterPart* part = index_->header_footer_part(id))
            head = &part->head;
        if (head == nullptr)
            continue;
        if (!parts.contains(head))
            order.push_back(head);
        parts[head].push_back(static_cast<int>(i));
    }
    RUN_IDS run_ids;
    run_ids.reserve(index_->run_map.size());
    for (const auto& [id, run] : index_->run_map)
        run_ids.emplace(run->node->name.data(), id);
    PACKAGE_REPLACEMENTS replacements;
    for (const OOXML_PART_HEAD* head : order) {
        if (head->root == nullptr)
            return kExportError;
        CPartExporter exporter(*this, records, run_ids, *head, options,
                               mode != EXPORT_TRANSLATION && head == &main_part_->head);
        exporter.add_units(parts[head]);
        replacements[head->name] = exporter.serialize();
    }
    return write_package_file(package_->package, path, replacements) ? "" : kSaveError;
}

}  // namespace qelt
