/*
 * Writes the document model as compact text, so that tests can compare a whole structure with one
 * string. A letter and a bracket open each container, its items follow in order with single spaces
 * between them, and property groups appear only by name. Calls run from the body or a text box
 * down through blocks, tables, rows and cells to paragraphs and runs. A cell may lead back to a
 * table, so the overloads of describe must be declared in the header, ahead of the helpers that
 * call them.
 */
#include "office/word/docx_test_support.h"

namespace qelt::testing {
namespace {

std::string describe_run_item(const DOCX_RUN_ITEM& item) {
    switch (item.index()) {
    case 0: {
        const XML_NODE& node = *std::get<0>(item);
        // Text is quoted to keep it apart from element names: a w:t with "a" gives 'a', while a
        // separator gives w:separator. The text is not escaped.
        if (node.name == "w:t") return "'" + element_text(node) + "'";
        return std::string(node.name);
    }
    case 1: return "pict";
    case 2: return "drawing";
    case 3: return "object";
    case 4: return "alternate";
    default: return "rPr";
    }
}

std::string describe_field(const DOCX_COMPLEX_FIELD& field) {
    std::string out = "F(";
    for (const DOCX_FIELD_ITEM& item : field.items) {
        // The string starts with its bracket, so back() is valid, and it ends in '(' only before
        // the first item. The other writers separate their items in the same way.
        if (out.back() != '(') out += ' ';
        // A link inside a field is written as one word without its contents.
        out += item.index() == 0 ? describe(std::get<0>(item)) : "link";
    }
    return out + ")";
}

std::string describe_simple_field(const DOCX_SIMPLE_FIELD& field) {
    return "S(" + describe_all(field.items) + ")";
}

// Smart tags can nest, and the function then calls itself: a tag within a tag around one run gives
// G(G(r['a'])).
std::string describe_smart_tag(const DOCX_SMART_TAG& tag) {
    std::string out = "G(";
    for (const DOCX_SMART_TAG_ITEM& item : tag.items) {
        if (out.back() != '(') out += ' ';
        out += item.index() == 0 ? describe(std::get<0>(item)) : describe_smart_tag(std::get<1>(item));
    }
    return out + ")";
}

// The default branch reads index 2 with std::get, so a further kind of item would throw here until
// it gets a case of its own.
std::string describe_hyperlink(const DOCX_HYPERLINK& hyperlink) {
    std::string out = "H(";
    for (const DOCX_HYPERLINK_ITEM& item : hyperlink.items) {
        if (out.back() != '(') out += ' ';
        switch (item.index()) {
        case 0: out += describe(std::get<0>(item)); break;
        case 1: out += describe_field(std::get<1>(item)); break;
        default: out += describe_simple_field(std::get<2>(item)); break;
        }
    }
    return out + ")";
}

std::string describe_cell(const DOCX_TABLE_CELL& cell) {
    std::string out = "C(";
    for (const DOCX_TABLE_CELL_ITEM& item : cell.items) {
        if (out.back() != '(') out += ' ';
        switch (item.index()) {
        case 0: out += describe(std::get<0>(item)); break;
        // For a nested table this goes back up to the table writer, so the recursion is as deep as
        // the tables are nested.
        case 1: out += describe(std::get<1>(item)); break;
        default: out += "tcPr"; break;
        }
    }
    return out + ")";
}

}  // namespace

std::string describe(const DOCX_RUN& run) {
    std::string out = "r[";
    for (const DOCX_RUN_ITEM& item : run.items) {
        // Text that is itself "[" causes no mix-up, because it is written in quotes and the string
        // then ends in a quote.
        if (out.back() != '[') out += ' ';
        out += describe_run_item(item);
    }
    return out + "]";
}

std::string describe(const DOCX_PARAGRAPH& paragraph) {
    std::string out = "P(";
    for (const DOCX_PARAGRAPH_ITEM& item : paragraph.items) {
        if (out.back() != '(') out += ' ';
        switch (item.index()) {
        case 0: out += describe(std::get<0>(item)); break;
        case 1: out += describe_field(std::get<1>(item)); break;
        case 2: out += describe_simple_field(std::get<2>(item)); break;
        case 3: out += describe_hyperlink(std::get<3>(item)); break;
        case 4: out += describe_smart_tag(std::get<4>(item)); break;
        // Paragraph properties show only as a word that marks their place among the items.
        default: out += "pPr"; break;
        }
    }
    return out + ")";
}

std::string describe(const DOCX_TABLE& table) {
    std::string out = "T(";
    for (const DOCX_TABLE_ITEM& item : table.items) {
        if (out.back() != '(') out += ' ';
        switch (item.index()) {
        case 0: {
            // The row is built in its own string, so the separator check sees the row's opening
            // bracket and not the table's text. Two empty cells give R(C() C()).
            std::string row = "R(";
            for (const DOCX_TABLE_ROW_ITEM& row_item : std::get<0>(item).items) {
                if (row.back() != '(') row += ' ';
                switch (row_item.index()) {
                case 0: row += describe_cell(std::get<0>(row_item)); break;
                case 1: row += "trPr"; break;
                default: row += "tblPrEx"; break;
                }
            }
            out += row + ")";
            break;
        }
        case 1: out += "tblPr"; break;
        default: out += "tblGrid"; break;
        }
    }
    return out + ")";
}

std::string describe(const DOCX_TEXT_BOX& box) {
    std::string out = "B(";
    for (const DOCX_TEXT_BOX_ITEM& item : box.items) {
        if (out.back() != '(') out += ' ';
        // Both alternatives go to an overload of describe picked by type, so paragraphs and tables
        // in a box read just as they do in a body.
        out += item.index() == 0 ? describe(std::get<0>(item)) : describe(std::get<1>(item));
    }
    return out + ")";
}

std::string describe(const DOCX_BLOCK& block) {
    switch (block.index()) {
    case 0: return describe(std::get<0>(block));
    case 1: return describe(std::get<1>(block));
    // Section properties as a block give only this word; tests that need their details read the
    // items themselves.
    default: return "sectPr";
    }
}

// The body adds no letter or brackets of its own, so the result is just its blocks.
std::string describe(const DOCX_BODY& body) { return describe_all(body.items); }

}  // namespace qelt::testing
