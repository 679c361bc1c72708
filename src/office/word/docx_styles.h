#pragma once
// The styles, numbering and font-table parts of a Word document: property elements sorted and
// filed under the ids that paragraphs and runs refer to. Nothing is decoded; keys are attribute
// values as written.

#include "office/word/docx_model.h"
#include "office/ooxml_package.h"

#include <list>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace qelt {

// "w:style": 0 raw "w:name" or "w:basedOn", 1 paragraph properties, 2 group of "w:rPr",
// 3 table properties of "w:tblPr".
using DOCX_STYLE_ENTRY = std::variant<const XML_NODE*, DOCX_PARAGRAPH_PROPERTIES, XML_NODE_GROUP, DOCX_TABLE_PROPERTIES>;

struct DOCX_STYLE {
    const XML_NODE* node = nullptr;
    std::list<DOCX_STYLE_ENTRY> items;

    std::string read();
};

// "w:pPrDefault": one paragraph-properties record per "w:pPr" child.
struct DOCX_PPR_DEFAULT {
    const XML_NODE* node = nullptr;
    std::vector<DOCX_PARAGRAPH_PROPERTIES> items;

    std::string read();
};

// "w:rPrDefault": one group per "w:rPr" child.
struct DOCX_RPR_DEFAULT {
    const XML_NODE* node = nullptr;
    std::vector<XML_NODE_GROUP> items;

    std::string read();
};

// "w:docDefaults": 0 paragraph defaults, 1 run defaults.
using DOCX_DOC_DEFAULTS_ITEM = std::variant<DOCX_PPR_DEFAULT, DOCX_RPR_DEFAULT>;

struct DOCX_DOC_DEFAULTS {
    const XML_NODE* node = nullptr;
    std::list<DOCX_DOC_DEFAULTS_ITEM> items;

    std::string read();
};

// An item of the styles part: 0 style, 1 document defaults, 2 group of "w:latentStyles".
using DOCX_STYLE_ITEM = std::variant<DOCX_STYLE, DOCX_DOC_DEFAULTS, XML_NODE_GROUP>;

// The styles part ("w:styles"), its items in document order. Consumers find a style by walking
// the list.
class CDocxStylesPart {
public:
    OOXML_PART_HEAD head;
    std::list<DOCX_STYLE_ITEM> items;

    bool load(const COoxmlPackage& package, std::string_view part_name);
    std::string read();
};

// "w:lvl": 0 raw childless child, 1 paragraph properties, 2 group of "w:rPr".
using DOCX_NUM_LEVEL_ITEM = std::variant<const XML_NODE*, DOCX_PARAGRAPH_PROPERTIES, XML_NODE_GROUP>;

struct DOCX_NUM_LEVEL {
    const XML_NODE* node = nullptr;
    std::list<DOCX_NUM_LEVEL_ITEM> items;

    std::string read();
};

struct DOCX_ABSTRACT_NUM {
    const XML_NODE* node = nullptr;
    std::vector<DOCX_NUM_LEVEL> items;

    std::string read();
};

// "w:num" or "w:numPicBullet": the element's childless children in document order ("w:num"
// without its "w:lvlOverride" children).
struct DOCX_NUM {
    const XML_NODE* node = nullptr;
    std::vector<const XML_NODE*> items;
};

// The numbering part ("w:numbering"). The first entry of a key stays.
class CDocxNumberingPart {
public:
    OOXML_PART_HEAD head;
    std::map<std::string, DOCX_ABSTRACT_NUM, std::less<>> abstract_nums;
    std::map<std::string, DOCX_NUM, std::less<>> picture_bullets;
    std::map<std::string, DOCX_NUM, std::less<>> nums;

    bool load(const COoxmlPackage& package, std::string_view part_name);
    std::string read();
};

// The font table ("w:fonts"): every "w:font" filed under its "w:name" as written; the first entry
// of a name stays.
class CDocxFontTablePart {
public:
    OOXML_PART_HEAD head;
    std::map<std::string, XML_NODE_GROUP, std::less<>> fonts;

    bool load(const COoxmlPackage& package, std::string_view part_name);
    std::string read();
};

// The loading steps shared by the related parts of a main part: refused when the part was loaded
// before; read, parsed and checked for its root element. The reader runs afterwards.
bool load_related_part(const COoxmlPackage& package, OOXML_PART_HEAD& head, std::string_view part_name,
                       std::string_view root_name);

}  // namespace qelt
