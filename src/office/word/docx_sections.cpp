// Section properties, footnotes, and the cutting of a body into section spans.

#include "office/word/docx_sections.h"

#include "office/word/docx_styles.h"

namespace qelt {
namespace {

// The default, first-page and even-page references of one kind, a later one replacing an earlier.
struct PAGE_REFERENCES {
    const XML_NODE* default_page = nullptr;
    const XML_NODE* first_page = nullptr;
    const XML_NODE* even_page = nullptr;
};

PAGE_REFERENCES collect_references(const DOCX_SECTION_PROPERTIES& section, std::string_view name) {
    PAGE_REFERENCES references;
    for (const DOCX_SECTION_ITEM& item : section.items) {
        if (item.index() != 0) continue;
        const XML_NODE* node = std::get<0>(item);
        if (node->name != name) continue;
        const XML_ATTRIBUTE* type = find_first_attribute(*node, "w:type");
        if (type == nullptr) continue;
        if (type->value == "default") {
            references.default_page = node;
        } else if (type->value == "first") {
            references.first_page = node;
        } else if (type->value == "even") {
            references.even_page = node;
        }
    }
    return references;
}

const XML_NODE* find_page_reference(const DOCX_SECTION_PROPERTIES& section, std::string_view name, int page) {
    const PAGE_REFERENCES references = collect_references(section, name);
    if (page == 0) {
        if (references.first_page != nullptr) return references.first_page;
        if (references.even_page != nullptr) return references.even_page;
        return references.default_page;
    }
    if (page % 2 != 0) return references.default_page;
    return references.even_page != nullptr ? references.even_page : references.default_page;
}

template <std::size_t N>
std::array<std::optional<std::string_view>, N> get_attributes_of(const DOCX_SECTION_PROPERTIES& section,
                                                                 std::string_view element,
                                                                 const std::array<std::string_view, N>& names) {
    std::array<std::optional<std::string_view>, N> values;
    for (const DOCX_SECTION_ITEM& item : section.items) {
        if (item.index() != 0 || std::get<0>(item)->name != element) continue;
        for (std::size_t i = 0; i < N; ++i) {
            if (const XML_ATTRIBUTE* attribute = find_first_attribute(*std::get<0>(item), names[i])) {
                values[i] = attribute->value;
            }
        }
        break;
    }
    return values;
}

// The section properties of a paragraph's first "w:pPr", when it ends a section.
const DOCX_SECTION_PROPERTIES* section_break_of(const DOCX_PARAGRAPH& paragraph) {
    for (const DOCX_PARAGRAPH_ITEM& item : paragraph.items) {
        if (item.index() != 5) continue;
        for (const DOCX_PARAGRAPH_PROPERTIES_ITEM& property : std::get<5>(item).items) {
            if (property.index() == 2) return &std::get<2>(property);
        }
        return nullptr;
    }
    return nullptr;
}

// Where a paragraph breaks the page and what the span it ends or begins takes.
struct PAGE_BREAK {
    int kind = 0;              // 0 none, else the kind of the deciding break
    bool text_before = false;  // something precedes the break in the paragraph
};

PAGE_BREAK find_paragraph_break(const DOCX_PARAGRAPH& paragraph) {
    PAGE_BREAK first;
    auto item = paragraph.items.begin();
    for (; item != paragraph.items.end(); ++item) {
        if (item->index() != 0) continue;
        first.kind = find_page_break_kind(std::get<0>(*item));
        if (first.kind != 0) break;
        first.text_before = true;
    }
    if (first.kind != 1) return first;
    // After an explicit page break a later break of the same paragraph decides instead.
    PAGE_BREAK second{0, first.text_before};
    for (++item; item != paragraph.items.end(); ++item) {
        if (item->index() != 0) {
            second.text_before = true;
            continue;
        }
        second.kind = find_page_break_kind(std::get<0>(*item));
        if (second.kind != 0) return second;
    }
    return first;
}

bool is_single_empty_block(const std::vector<const DOCX_BLOCK*>& blocks) {
    return blocks.size() == 1 && !paragraph_has_content(*blocks.front());
}

// Cuts the blocks of a body into spans while they are walked.
class CSectionCollector {
public:
    explicit CSectionCollector(std::list<DOCX_SECTION_SPAN>& spans) : spans_(spans) {}

    void add(const DOCX_BLOCK& block);
    void finish();

private:
    void add_paragraph(const DOCX_BLOCK& block, const DOCX_PARAGRAPH& paragraph);
    void emit(const DOCX_SECTION_PROPERTIES* properties);
    const DOCX_SECTION_PROPERTIES* last_emitted() const {
        return spans_.empty() ? nullptr : spans_.back().properties;
    }

    std::list<DOCX_SECTION_SPAN>& spans_;
    std::vector<const DOCX_BLOCK*> current_;
    const DOCX_SECTION_PROPERTIES* body_properties_ = nullptr;
};

void CSectionCollector::emit(const DOCX_SECTION_PROPERTIES* properties) {
    spans_.push_back({properties, std::move(current_)});
    current_.clear();
}

void CSectionCollector::add(const DOCX_BLOCK& block) {
    switch (block.index()) {
    case 1:
        current_.push_back(&block);
        return;
    case 2:
        body_properties_ = &std::get<2>(block);
        return;
    default:
        add_paragraph(block, std::get<0>(block));
    }
}

void CSectionCollector::add_paragraph(const DOCX_BLOCK& block, const DOCX_PARAGRAPH& paragraph) {
    if (const DOCX_SECTION_PROPERTIES* section = section_break_of(paragraph)) {
        current_.push_back(&block);
        if (is_single_empty_block(current_)) {
            current_.clear();  // an empty paragraph that only carries the break ends nothing
        } else {
            emit(section);
        }
        return;
    }
    const PAGE_BREAK page_break = find_paragraph_break(paragraph);
    if (page_break.kind == 0) {
        current_.push_back(&block);
        return;
    }
    const DOCX_SECTION_PROPERTIES* properties = page_break.kind == 2 ? last_emitted() : nullptr;
    if (page_break.text_before) {
        current_.push_back(&block);
        emit(properties);
        return;
    }
    if (!current_.empty() && !is_single_empty_block(current_)) emit(properties);
    current_.push_back(&block);
}

void CSectionCollector::finish() {
    if (body_properties_ != nullptr) {
        for (DOCX_SECTION_SPAN& span : spans_) {
            if (span.properties == nullptr) span.properties = body_properties_;
        }
    }
    if (!current_.empty()) emit(body_properties_);
}

}  // namespace

const XML_NODE* find_header_reference(const DOCX_SECTION_PROPERTIES& section, int page) {
    return find_page_reference(section, "w:headerReference", page);
}

const XML_NODE* find_footer_reference(const DOCX_SECTION_PROPERTIES& section, int page) {
    return find_page_reference(section, "w:footerReference", page);
}

std::array<std::optional<std::string_view>, 7> get_page_margins(const DOCX_SECTION_PROPERTIES& section) {
    static constexpr std::array<std::string_view, 7> kNames = {"w:left",   "w:right",  "w:top",   "w:bottom",
                                                               "w:header", "w:footer", "w:gutter"};
    return get_attributes_of(section, "w:pgMar", kNames);
}

std::array<std::optional<std::string_view>, 3> get_page_size(const DOCX_SECTION_PROPERTIES& section) {
    static constexpr std::array<std::string_view, 3> kNames = {"w:w", "w:h", "w:orient"};
    return get_attributes_of(section, "w:pgSz", kNames);
}

int find_page_break_kind(const DOCX_RUN& run) {
    for (const DOCX_RUN_ITEM& item : run.items) {
        if (item.index() != 0) continue;
        const XML_NODE* node = std::get<0>(item);
        if (node->name == "w:lastRenderedPageBreak") return 2;
        if (node->name != "w:br") continue;
        const XML_ATTRIBUTE* type = find_first_attribute(*node, "w:type");
        if (type != nullptr && type->value == "page") return 1;
    }
    return 0;
}

bool paragraph_has_content(const DOCX_BLOCK& block) {
    if (block.index() == 1) return true;
    if (block.index() != 0) return false;
    for (const DOCX_PARAGRAPH_ITEM& item : std::get<0>(block).items) {
        if (item.index() != 0) continue;
        for (const DOCX_RUN_ITEM& run_item : std::get<0>(item).items) {
            switch (run_item.index()) {
            case 0:
                if (std::get<0>(run_item)->name == "w:t") return true;
                break;
            case 1:
            case 2:
            case 4:
                return true;
            default:
                break;
            }
        }
    }
    return false;
}

void collect_sections(const DOCX_BODY& body, std::list<DOCX_SECTION_SPAN>& spans) {
    CSectionCollector collector(spans);
    for (const DOCX_BLOCK& block : body.items) collector.add(block);
    collector.finish();
}

bool CDocxFootnotesPart::load(const COoxmlPackage& package, std::string_view part_name) {
    return load_related_part(package, head, part_name, "w:footnotes") && read().empty();
}

std::string CDocxFootnotesPart::read() {
    for (const XML_NODE& child : head.root->children) {
        if (child.name != "w:footnote") continue;
        const XML_ATTRIBUTE* id = find_first_attribute(child, "w:id");
        if (id == nullptr) continue;
        DOCX_BODY body{&child, {}};
        if (std::string error = body.read(); !error.empty()) return error;
        footnotes.try_emplace(std::string(id->value), std::move(body));
    }
    return {};
}

}  // namespace qelt
