// Writing the translated presentation: every slide or notes slide that holds translated units is
// parsed again from the imported bytes, the runs its translated units covered are replaced by the
// translations (each piece carrying the "a:rPr" of the source run its code stands for, the source
// text around the units kept), and the package is written with those parts replaced; every other
// entry is copied byte for byte.
#include <map>
#include <set>
#include <sstream>
#include <unordered_map>

#include "formats/powerpoint/pptx_format_processor.h"
#include "office/package_writer.h"
#include "office/xml_text.h"
#include "office/xml_writer.h"
#include "project/data_file.h"
#include "textcore/spacing.h"

namespace qelt {

namespace {

constexpr char kExportError[] = "无法导出文件。";
constexpr char kSaveError[] = "保存文件出错。";

bool is_translated(const CTranslationRecord& record) { return !record.target.empty() || !record.target_tags.empty(); }

std::uint32_t distance_between(const XML_NODE& root, const XML_NODE& node) {
    return static_cast<std::uint32_t>(node.name.data() - root.name.data());
}

// A translated unit with its record.
struct TRANSLATED_UNIT {
    const CTranslationRecord* record = nullptr;
    PPTX_UNIT_SPANS unit;
};

struct PARAGRAPH_GROUP {
    const PPTX_PARAGRAPH_ENTRY* paragraph = nullptr;
    std::vector<TRANSLATED_UNIT> units;
};

// A run-property element (or none) and the text written with it.
struct SEGMENT {
    const XML_NODE* properties = nullptr;
    std::string text;
};

// The state of rewriting one slide or notes slide.
class CPptxPartExporter {
public:
    explicit CPptxPartExporter(const CPptxFormatProcessor& processor) : processor_(processor) {}

    // The part's new XML text; empty when it cannot be read, parsed or written.
    std::string rewrite_part(const CPptxSlide& part, const std::vector<PARAGRAPH_GROUP>& groups) {
        if (!processor_.package()->archive.read_entry_by_name(bytes_, part.head.name) || part.head.root == nullptr)
            return {};
        // White space is kept as the import kept it: the distances stay the same, and blank runs
        // between formatted runs survive.
        const std::string_view text(reinterpret_cast<const char*>(bytes_.data()), bytes_.size());
        if (!document_.parse(text, true))
            return {};
        index_text_nodes(document_.root(), false);
        for (const PARAGRAPH_GROUP& group : groups)
            rewrite_paragraph(part, group);
        std::ostringstream out;
        write_xml_node(out, document_.root(), text);
        return out ? std::move(out).str() : std::string();
    }

private:
    void index_text_nodes(XML_NODE& node, bool inside_body) {
        for (XML_NODE& child : node.children) {
            if (!child.is_element())
                continue;
            if (inside_body)
                nodes_.try_emplace(distance_between(document_.root(), child), &child);
            index_text_nodes(child, inside_body || child.name == "p:txBody" || child.name == "a:txBody");
        }
    }

    void rewrite_paragraph(const CPptxSlide& part, const PARAGRAPH_GROUP& group) {
        if (processor_.list_paragraph_runs(*group.paragraph, runs_) == 0)
            return;
        run_texts_.clear();
        for (const PPTX_RUN_TEXT& run : runs_)
            run_texts_.try_emplace(run.id & kPptxDistanceMask, &run.text);
        // Distance of a run → the units that cover it, in unit order.
        std::map<std::uint32_t, std::vector<const TRANSLATED_UNIT*>> covering;
        for (const TRANSLATED_UNIT& unit : group.units) {
            const std::optional<std::size_t> s = run_index(unit.unit.front().run_id);
            const std::optional<std::size_t> e = run_index(unit.unit.back().run_id);
            if (!s || !e || *e < *s)
                continue;
            for (std::size_t i = *s; i <= *e; ++i)
                covering[runs_[i].id & kPptxDistanceMask].push_back(&unit);
        }
        const auto found = nodes_.find(distance_between(*part.head.root, *group.paragraph->paragraph->node));
        if (found == nodes_.end())
            return;
        XML_NODE& paragraph = *found->second;
        std::vector<const std::vector<const TRANSLATED_UNIT*>*> child_units;
        bool any = false;
        for (const XML_NODE& child : paragraph.children) {
            const auto units = child.is_element() ? covering.find(distance_between(document_.root(), child))
                                                  : covering.end();
            child_units.push_back(units == covering.end() ? nullptr : &units->second);
            any = any || units != covering.end();
        }
        if (!any)
            return;
        XML_CHILDREN rebuilt;
        std::size_t k = 0;
        for (auto child = paragraph.children.begin(); child != paragraph.children.end(); ++child, ++k) {
            if (child_units[k] == nullptr) {
                rebuilt.push_back(*child);
                continue;
            }
            std::vector<const TRANSLATED_UNIT*> units = *child_units[k];
            const XML_NODE& first = *child;
            // Later children whose first unit goes on from this one's last join the stretch.
            for (auto next = std::next(child); next != paragraph.children.end() && child_units[k + 1] != nullptr &&
                                               child_units[k + 1]->front() == units.back();
                 ++next) {
                units.insert(units.end(), child_units[k + 1]->begin() + 1, child_units[k + 1]->end());
                child = next;
                ++k;
            }
            append_segments(rebuilt, write_stretch(first, units));
        }
        paragraph.children = std::move(rebuilt);
    }

    std::optional<std::size_t> run_index(std::uint32_t id) const {
        for (std::size_t i = 0; i < runs_.size(); ++i)
            if (runs_[i].id == id)
                return i;
        return std::nullopt;
    }

    std::string_view run_text(std::uint32_t id) const {
        const auto found = run_texts_.find(id & kPptxDistanceMask);
        return found == run_texts_.end() ? std::string_view() : std::string_view(*found->second);
    }

    // The segments of one stretch of children. A unit whose runs are parted by another child
    // (a field, a run without text) is written at its first stretch only: a later stretch keeps
    // only the source text around it.
    std::vector<SEGMENT> write_stretch(const XML_NODE& first_child, const std::vector<const TRANSLATED_UNIT*>& units) {
        std::vector<SEGMENT> segments{{find_xml_child(first_child, "a:rPr"), {}}};
        const PPTX_RUN_SPAN* previous = nullptr;
        for (const TRANSLATED_UNIT* unit : units) {
            const PPTX_RUN_SPAN& first = unit->unit.front();
            const bool written = !written_.insert(unit).second;
            if (!written) {
                segments.back().text += source_between(previous, first);
                append_translation(segments, *unit);
            }
            previous = &unit->unit.back();
        }
        if (previous != nullptr && previous->length > 0) {
            const std::string_view text = run_text(previous->run_id);
            const std::size_t end = std::size_t{previous->offset} + static_cast<std::size_t>(previous->length);
            if (end < text.size())
                segments.back().text += text.substr(end);
        }
        if (segments.back().text.empty())
            segments.pop_back();
        return segments;
    }

    // The source text between the end of the previous unit and the start of the next.
    std::string source_between(const PPTX_RUN_SPAN* previous, const PPTX_RUN_SPAN& next) const {
        std::string text;
        const std::string_view next_text = run_text(next.run_id);
        const auto head_of_next = [&] { text += next_text.substr(0, std::min<std::size_t>(next.offset, next_text.size())); };
        if (previous == nullptr) {
            head_of_next();
            return text;
        }
        const std::size_t previous_end =
            previous->length > 0 ? std::size_t{previous->offset} + static_cast<std::size_t>(previous->length) : 0;
        if (previous->run_id == next.run_id) {
            if (previous->length > 0 && previous_end < next.offset)
                text += next_text.substr(std::min(previous_end, next_text.size()),
                                         std::min<std::size_t>(next.offset, next_text.size()) -
                                             std::min(previous_end, next_text.size()));
            return text;
        }
        const std::string_view previous_text = run_text(previous->run_id);
        if (previous->length > 0 && previous_end < previous_text.size())
            text += previous_text.substr(previous_end);
        head_of_next();
        return text;
    }

    void append_translation(std::vector<SEGMENT>& segments, const TRANSLATED_UNIT& unit) const {
        std::vector<TAG_CODE> codes;
        std::vector<const XML_NODE*> properties;
        processor_.build_unit_text(unit.unit, codes, properties);
        const std::string& target = unit.record->target;
        std::size_t m = 0;
        for (const TAG_CODE code : unit.record->target_tags) {
            const std::size_t offset = std::min<std::size_t>(tag_offset(code), target.size());
            if (offset > m) {
                segments.back().text.append(target, m, offset - m);
                m = offset;
            }
            const std::uint32_t number = tag_number(code);
            if (tag_kind(code) != TAG_STYLE || is_closing_tag(code) || number == 0 || number > properties.size())
                continue;
            if (segments.back().text.empty())
                segments.back().properties = properties[number - 1];
            else
                segments.push_back({properties[number - 1], {}});
        }
        segments.back().text.append(target, m);
        if (length_without_trailing_whitespace(target) == target.size())
            segments.back().text += trailing_blanks(unit.unit.back());
    }

    // A sentence's span takes in the blanks after it, which its text leaves out: a translation
    // keeps them, so that it does not run into the text that follows.
    std::string_view trailing_blanks(const PPTX_RUN_SPAN& last) const {
        const std::string_view text = run_text(last.run_id);
        const std::size_t start = std::min<std::size_t>(last.offset, text.size());
        const std::size_t end =
            last.length > 0 ? std::min(text.size(), start + static_cast<std::size_t>(last.length)) : text.size();
        const std::string_view piece = text.substr(start, end - start);
        return piece.substr(length_without_trailing_whitespace(piece));
    }

    // Each segment becomes runs with a copy of its properties, a line feed a line break.
    void append_segments(XML_CHILDREN& children, const std::vector<SEGMENT>& segments) {
        for (const SEGMENT& segment : segments) {
            std::string_view text = segment.text;
            for (std::size_t line_feed; (line_feed = text.find('\n')) != std::string_view::npos;) {
                if (line_feed > 0)
                    append_run(children, segment.properties, text.substr(0, line_feed));
                children.emplace_back().name = "a:br";
                text.remove_prefix(line_feed + 1);
            }
            append_run(children, segment.properties, text);
        }
    }

    void append_run(XML_CHILDREN& children, const XML_NODE* properties, std::string_view text) {
        XML_NODE& run = children.emplace_back();
        run.name = "a:r";
        if (properties != nullptr)
            run.children.push_back(*properties);
        XML_NODE& element = run.children.emplace_back();
        element.name = "a:t";
        append_text(element, text);
    }

    void append_text(XML_NODE& element, std::string_view text) {
        const std::string escaped = xml_escape(text);
        XML_NODE& node = element.children.emplace_back();
        node.kind = XML_NODE_KIND::text;
        node.name = std::string_view(document_.store_text(nullptr, escaped), escaped.size());
    }

    const CPptxFormatProcessor& processor_;
    std::vector<std::uint8_t> bytes_;
    CXmlDocument document_;
    std::unordered_map<std::uint32_t, XML_NODE*> nodes_;  // by distance, inside text bodies
    std::vector<PPTX_RUN_TEXT> runs_;
    std::unordered_map<std::uint32_t, const std::string*> run_texts_;  // by distance
    std::set<const TRANSLATED_UNIT*> written_;
};

}  // namespace

std::string CPptxFormatProcessor::export_file(const std::filesystem::path& path, const EXPORT_OPTIONS& /*options*/) {
    if (owner == nullptr)
        return kExportError;
    return export_records(path, owner->records);
}

// Only the translation itself can be exported; a bilingual mode is refused rather than reported
// as written.
std::string CPptxFormatProcessor::export_file_ex(const std::filesystem::path& path, const EXPORT_OPTIONS& options,
                                                 int mode) {
    if (mode != EXPORT_TRANSLATION)
        return kExportError;
    return export_file(path, options);
}

std::string CPptxFormatProcessor::export_records(const std::filesystem::path& path,
                                                 const std::vector<CTranslationRecord>& records) {
    const CPptxTextIndex* index = ensure_index();
    if (index == nullptr)
        return kExportError;
    // Each part is rewritten once with the paragraph groups of all its units.
    std::map<const CPptxSlide*, std::vector<PARAGRAPH_GROUP>> parts;
    std::vector<const CPptxSlide*> order;
    for (std::size_t i = 0; i < units.size() && i < records.size(); ++i) {
        if (!is_translated(records[i]) || units[i].empty())
            continue;
        const PPTX_PARAGRAPH_ENTRY* paragraph = paragraph_of_id(units[i].front().run_id);
        if (paragraph == nullptr)
            continue;
        auto [entry, added] = parts.try_emplace(paragraph->part);
        if (added)
            order.push_back(paragraph->part);
        std::vector<PARAGRAPH_GROUP>& groups = entry->second;
        if (groups.empty() || groups.back().paragraph != paragraph)
            groups.push_back({paragraph, {}});
        groups.back().units.push_back({&records[i], units[i]});
    }
    PACKAGE_REPLACEMENTS replacements;
    for (const CPptxSlide* part : order) {
        CPptxPartExporter exporter(*this);
        std::string text = exporter.rewrite_part(*part, parts[part]);
        if (text.empty())
            return kExportError;
        replacements[part->head.name] = std::move(text);
    }
    return write_package_file(*package(), path, replacements) ? "" : kSaveError;
}

}  // namespace qelt
