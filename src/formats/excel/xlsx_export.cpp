// Writing the translated workbook: every unit is a piece of a shared string, so only the
// shared-strings part is written again. Each translated string is rebuilt as runs that carry the
// source runs' properties (or, in the bilingual modes, keeps its source text and gains a line
// break and the translation); every other part is copied byte for byte.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <list>
#include <optional>
#include <sstream>
#include <utility>
#include <vector>

#include "formats/excel/xlsx_format_processor.h"
#include "formats/pool_tasks.h"
#include "office/package_writer.h"
#include "office/excel/xlsx_cells.h"
#include "office/xml_text.h"
#include "office/xml_writer.h"
#include "platform/file_descriptor.h"
#include "project/data_file.h"

namespace qelt {

namespace {

constexpr char kExportError[] = "无法导出Excel文件。";
constexpr char kSaveError[] = "保存文件出错。";

// The escaped line feed that separates source and translation in a bilingual cell.
constexpr std::string_view kLineBreak = "&#xa;";

bool is_translated(const CTranslationRecord& record) { return !record.target.empty() || !record.target_tags.empty(); }

// The translated units of one cell that follow each other in unit order, untranslated units
// passed over: those of [first, end) that are translated.
struct CELL_GROUP {
    std::uint32_t cell_id = 0;
    std::size_t first = 0;
    std::size_t end = 0;
};

// Where a string is rebuilt from: the cell, with the cell's translated units; none for a string
// that is kept.
struct CHOSEN_STRING {
    const CELL_GROUP* group = nullptr;
    const XLSX_CELL* cell = nullptr;
};

std::vector<CELL_GROUP> group_translated_units(const std::vector<XLSX_UNIT>& units,
                                               const std::vector<CTranslationRecord>& records) {
    std::vector<CELL_GROUP> groups;
    for (std::size_t i = 0; i < units.size() && i < records.size(); ++i) {
        if (!is_translated(records[i]))
            continue;
        if (groups.empty() || groups.back().cell_id != units[i].cell_id)
            groups.push_back({units[i].cell_id, i, i});
        groups.back().end = i + 1;
    }
    return groups;
}

std::vector<XLSX_RUN_BOUNDARY> run_boundaries(const std::vector<TAG_CODE>& tags,
                                              const std::vector<const XML_NODE*>& properties) {
    std::vector<XLSX_RUN_BOUNDARY> boundaries;
    boundaries.reserve(tags.size());
    for (std::size_t k = 0; k < tags.size(); ++k)
        boundaries.push_back({tag_offset(tags[k]), properties[k]});
    return boundaries;
}

// The runs of a cell's new text: its translated units' translations with the runs of its source
// between them, each run with the properties of the source run it comes from.
XLSX_RUN_LIST translated_runs(const CXlsxFormatProcessor& processor, const CELL_GROUP& group, const XLSX_CELL& cell,
                              const std::vector<CTranslationRecord>& records) {
    XLSX_SOURCE_TEXT source;
    processor.get_cell_source_text_with_tags(cell, source);
    const std::vector<XLSX_RUN_BOUNDARY> source_boundaries = run_boundaries(source.tags, source.properties);
    XLSX_RUN_LIST runs;
    std::size_t done = 0;
    std::vector<TAG_CODE> tags;
    std::vector<const XML_NODE*> properties;
    for (std::size_t unit = group.first; unit < group.end; ++unit) {
        if (!is_translated(records[unit]))
            continue;
        const XLSX_UNIT& range = processor.units[unit];
        get_unit_tags_of(source, range, tags, properties, false);
        if (done < range.start)
            append_source_runs(runs, source.text, source_boundaries, done, range.start);
        append_translated_runs(runs, run_boundaries(tags, properties), records[unit].target, records[unit].target_tags);
        done = std::size_t{range.start} + range.length;
    }
    if (done < source.text.size())
        append_source_runs(runs, source.text, source_boundaries, done, source.text.size());
    return runs;
}

// Builds the new elements of rewritten items; their texts live in the writer.
class CItemWriter {
public:
    // The item with its text replaced by the runs, or none when it has no "r" or "t" to replace.
    std::unique_ptr<XML_NODE> rebuild(const XML_NODE& item, const XLSX_RUN_LIST& runs, int mode) {
        std::vector<const XML_NODE*> children;
        for (const XML_NODE& child : item.children)
            children.push_back(&child);
        std::size_t first = 0;
        while (first < children.size() && children[first]->name != "r" && children[first]->name != "t")
            ++first;
        if (first == children.size())
            return nullptr;
        // A range that opens with a run ends after the last run; one that opens with a text runs
        // to the end of the item.
        std::size_t last = children.size();
        if (children[first]->name == "r")
            while (children[last - 1]->name != "r")
                --last;
        bool rich = false;
        for (std::size_t k = first; k < last; ++k)
            rich = rich || children[k]->name == "r";

        auto rebuilt = std::make_unique<XML_NODE>();
        rebuilt->name = item.name;
        rebuilt->attributes = item.attributes;
        for (std::size_t k = 0; k < first; ++k)
            rebuilt->children.push_back(*children[k]);
        if (rich)
            add_rich_text(*rebuilt, {children.begin() + first, children.begin() + last}, runs, mode);
        else
            add_plain_text(*rebuilt, {children.begin() + first, children.begin() + last}, runs, mode);
        for (std::size_t k = last; k < children.size(); ++k)
            rebuilt->children.push_back(*children[k]);
        return rebuilt;
    }

private:
    void add_rich_text(XML_NODE& item, const std::vector<const XML_NODE*>& range, const XLSX_RUN_LIST& runs, int mode) {
        if (mode != EXPORT_TRANSLATION) {
            for (const XML_NODE* child : range)
                item.children.push_back(*child);
            item.children.emplace_back().name = "r";
            item.children.back().children.push_back(text_element(kLineBreak));
        }
        for (const XLSX_RUN& run : runs) {
            if (run.text.empty())
                continue;
            XML_NODE& element = item.children.emplace_back();
            element.name = "r";
            if (!run.properties.empty()) {
                XML_NODE& properties = element.children.emplace_back();
                properties.name = "rPr";
                for (const XML_NODE& property : run.properties)
                    properties.children.push_back(property);
            }
            element.children.push_back(text_element(store_cell_text(run.text)));
        }
    }

    void add_plain_text(XML_NODE& item, const std::vector<const XML_NODE*>& range, const XLSX_RUN_LIST& runs, int mode) {
        std::string text;
        if (mode != EXPORT_TRANSLATION) {
            for (const XML_NODE* child : range)
                if (child->name == "t")
                    get_run_text(text, *child, true);
            text += '\n';
        }
        for (const XLSX_RUN& run : runs)
            text += run.text;
        if (!text.empty())
            item.children.push_back(text_element(store_cell_text(text)));
    }

    // Cell text as a string item holds it: characters XML cannot hold as workbook escapes, then
    // escaped for XML, line breaks and carriage returns as references that every reader keeps.
    // The texts share blocks that never grow past the room they were given, so the views the
    // rebuilt elements hold stay valid.
    std::string_view store_cell_text(std::string_view text) {
        workbook_escaped_.clear();
        append_excel_escapes(workbook_escaped_, text);
        xml_escaped_.clear();
        append_xml_escaped(xml_escaped_, workbook_escaped_);
        if (texts_.empty() || texts_.back().capacity() - texts_.back().size() < xml_escaped_.size())
            texts_.emplace_back().reserve(std::max(kTextBlockSize, xml_escaped_.size()));
        std::string& block = texts_.back();
        const std::size_t start = block.size();
        block += xml_escaped_;
        return std::string_view(block).substr(start);
    }

    // A "t" that keeps its blanks, holding text that is already escaped.
    static XML_NODE text_element(std::string_view escaped) {
        XML_NODE element;
        element.name = "t";
        element.attributes.push_back({"xml:space", "preserve"});
        XML_NODE& text = element.children.emplace_back();
        text.kind = XML_NODE_KIND::text;
        text.name = escaped;
        return element;
    }

    static constexpr std::size_t kTextBlockSize = 1 << 20;
    std::list<std::string> texts_;
    std::string workbook_escaped_;  // reused for each text
    std::string xml_escaped_;
};

// Builds the element that replaces item i, or none to keep the item; the rebuilt element's texts
// live in the writer.
using ITEM_REBUILDER = std::function<std::unique_ptr<XML_NODE>(std::size_t item, CItemWriter& writer)>;

// The shared-strings part written again with the items the rebuilder replaces; none when it
// replaces none. The root's children are rebuilt and go out side by side in stretches, each as the
// writer writes it inside the whole part, between the root's tags as the writer writes them.
std::optional<std::string> write_shared_strings(const CXlsxSharedStringsPart& table, const ITEM_REBUILDER& rebuild) {
    const XML_NODE& root = table.head.document.root();
    const std::string_view bytes(reinterpret_cast<const char*>(table.head.bytes.data()), table.head.bytes.size());
    // The children with the index of each that is an item (a "si", as the table counts them).
    constexpr std::size_t kNoItem = SIZE_MAX;
    std::vector<std::pair<const XML_NODE*, std::size_t>> children;
    std::size_t items = 0;
    for (const XML_NODE& child : root.children)
        children.emplace_back(&child, child.name == "si" ? items++ : kNoItem);
    std::vector<std::string> stretches(pool_task_count(children.size()));
    std::vector<char> replaced(stretches.size(), 0);
    run_pool_tasks(stretches.size(), [&](std::size_t stretch) {
        // The stretch's rebuilt texts stay until its elements are written.
        CItemWriter writer;
        std::ostringstream out;
        std::size_t child = stretch * kItemsPerPoolTask;
        // Only the child itself is replaced, never an element inside it.
        const XML_ELEMENT_REPLACER replace = [&](const XML_NODE& element) -> std::unique_ptr<XML_NODE> {
            const auto [node, item] = children[child];
            if (&element != node || item == kNoItem)
                return nullptr;
            std::unique_ptr<XML_NODE> rebuilt = rebuild(item, writer);
            replaced[stretch] |= rebuilt != nullptr;
            return rebuilt;
        };
        const std::size_t end = std::min(children.size(), (stretch + 1) * kItemsPerPoolTask);
        for (; child < end; ++child)
            write_xml_node(out, *children[child].first, bytes, replace);
        stretches[stretch] = std::move(out).str();
    });
    if (std::find(replaced.begin(), replaced.end(), 1) == replaced.end())
        return std::nullopt;
    // The start tag is the root written without children, "<sst …/>", left open.
    XML_NODE bare;
    bare.name = root.name;
    bare.attributes = root.attributes;
    std::ostringstream start;
    write_xml_node(start, bare, bytes);
    std::string part = std::move(start).str();
    part.resize(part.size() - 2);
    std::size_t size = part.size() + 1 + root.name.size() + 3;
    for (const std::string& stretch : stretches)
        size += stretch.size();
    part.reserve(size);
    part += '>';
    for (std::string& stretch : stretches) {
        part += stretch;
        std::string().swap(stretch);
    }
    part.append("</").append(root.name).append(">");
    return part;
}

// Writes through a temporary file beside the target, so that a failed export leaves an existing
// target as it was.
bool write_package(const COoxmlPackage& package, const std::filesystem::path& path,
                   const PACKAGE_REPLACEMENTS& replacements) {
    std::ostringstream out;
    return rewrite_package(package, out, replacements) && platform::write_file_atomically(path, out.view()).empty();
}

}  // namespace

std::string CXlsxFormatProcessor::export_file_ex(const std::filesystem::path& path, const EXPORT_OPTIONS& /*options*/,
                                                 int mode) {
    if (owner == nullptr)
        return kExportError;
    return export_records(path, owner->records, mode);
}

std::string CXlsxFormatProcessor::export_records(const std::filesystem::path& path,
                                                 const std::vector<CTranslationRecord>& records, int mode) const {
    if (!package_)
        return kExportError;
    // The strings as the import read them: the part is written again from this tree and its bytes.
    const CXlsxSharedStringsPart& table = package_->workbook.shared_strings;
    const std::string& part_name = table.head.name;
    if (part_name.empty())
        return kExportError;

    // Each string is rebuilt from the first cell, in unit order, that shows it; the cells are
    // found side by side.
    const std::vector<CELL_GROUP> groups = group_translated_units(units, records);
    const CXlsxRenderer* cells = renderer();
    std::vector<const XLSX_CELL*> cell_of(groups.size());
    run_pool_tasks(pool_task_count(groups.size()), [&](std::size_t stretch) {
        const std::size_t end = std::min(groups.size(), (stretch + 1) * kItemsPerPoolTask);
        for (std::size_t k = stretch * kItemsPerPoolTask; k < end; ++k)
            cell_of[k] = cells->find_cell(groups[k].cell_id);
    });
    std::vector<CHOSEN_STRING> chosen(table.items.size());
    for (std::size_t k = 0; k < groups.size(); ++k) {
        const int index = cell_of[k] != nullptr ? get_shared_string_index(*cell_of[k]) : -1;
        if (index < 0 || static_cast<std::size_t>(index) >= table.items.size() || chosen[index].group != nullptr)
            continue;
        chosen[index] = {&groups[k], cell_of[k]};
    }
    const ITEM_REBUILDER rebuild = [&](std::size_t item, CItemWriter& writer) -> std::unique_ptr<XML_NODE> {
        if (chosen[item].group == nullptr)
            return nullptr;
        const XLSX_RUN_LIST runs = translated_runs(*this, *chosen[item].group, *chosen[item].cell, records);
        return writer.rebuild(*table.items[item], runs, mode);
    };
    PACKAGE_REPLACEMENTS replacements;
    if (std::optional<std::string> part = write_shared_strings(table, rebuild))
        replacements[part_name] = std::move(*part);
    return write_package(package_->package, path, replacements) ? "" : kSaveError;
}

}  // namespace qelt
