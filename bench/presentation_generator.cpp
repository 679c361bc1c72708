/*
 * Builds complete PowerPoint packages in memory from string templates, with the same output for
 * the same slide count. Small helpers write runs, shapes, tables and lists; a slide function joins
 * them into one slide, and make_pptx adds notes, master, layout, content types and relationships
 * around the slides before it has the parts deflated. The two public functions differ only in the
 * DECK_CONTENT they pass. Shape ids, relationship ids and part names are agreed between the
 * helpers by fixed numbers, so a change to one has to be carried through to the others.
 */
#include "presentation_generator.h"

#include <string>
#include <utility>
#include <vector>

namespace qelt::bench {

namespace {

constexpr char kHead[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
// Starts with a space because it is appended straight to an element name, as in "<p:sld" +
// kNamespaces + ">".
constexpr char kNamespaces[] =
    " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\""
    " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\""
    " xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\"";
constexpr char kRelationships[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
// A prefix that ends in a dot; override_type completes it, so "slide" becomes
// "presentationml.slide+xml".
constexpr char kContentType[] = "application/vnd.openxmlformats-officedocument.presentationml.";
// Opens p:cSld and p:spTree, which kTreeEnd closes, so the two have to be used as a pair. The
// tree's root takes id 1, and shapes on a slide therefore start at 2.
constexpr char kTreeHead[] =
    "<p:cSld><p:spTree><p:nvGrpSpPr><p:cNvPr id=\"1\" name=\"\"/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr>"
    "<p:grpSpPr/>";
constexpr char kTreeEnd[] = "</p:spTree></p:cSld>";

// The array length, 14, is repeated as the modulus in words; adding or removing a word means
// changing both.
const char* const kWords[] = {"market", "quarterly", "growth", "customer", "product", "revenue", "team",
                              "strategy", "region", "launch", "budget", "forecast", "partner", "service"};

// Picks words by a fixed formula instead of a random source, so decks are reproducible. Seed 1
// with count 3 gives indexes 7, 10 and 13: "strategy budget service". As seed * 7 modulo 14 is
// either 0 or 7, even seeds start at "market" and odd ones at "strategy". The step of 3 shares no
// factor with 14, so a phrase of up to 14 words repeats none. The seed must not be negative, or
// the index could be too.
std::string words(int seed, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            text += ' ';
        text += kWords[(seed * 7 + i * 3) % 14];
    }
    return text;
}

// The properties are extra attributes for a:rPr and have to begin with a space, like " b=\"1\"",
// or be empty. The text goes in without XML escaping, so callers must not pass markup characters
// such as & or <. The explicit size of 18 points takes precedence over sizes inherited from the
// master.
std::string run(std::string_view text, std::string_view properties) {
    return "<a:r><a:rPr lang=\"en-US\" sz=\"1800\"" + std::string(properties) + "/><a:t>" + std::string(text) +
           "</a:t></a:r>";
}

// The id also sets the vertical position: id 2 lies at 600000 and id 3 at 900000. With a height of
// 300000, shapes with consecutive ids touch without overlapping.
std::string shape(int id, std::string_view name, std::string_view paragraphs) {
    return "<p:sp><p:nvSpPr><p:cNvPr id=\"" + std::to_string(id) + "\" name=\"" + std::string(name) +
           "\"/><p:cNvSpPr/><p:nvPr/></p:nvSpPr><p:spPr><a:xfrm><a:off x=\"457200\" y=\"" +
           std::to_string(id * 300000) +
           "\"/><a:ext cx=\"8229600\" cy=\"300000\"/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></p:spPr>"
           "<p:txBody><a:bodyPr/><a:lstStyle/>" +
           std::string(paragraphs) + "</p:txBody></p:sp>";
}

// Two sentences in three runs: plain, bold, then italic.
std::string body_paragraph(int seed) {
    // The sentence break falls inside the italic run, so splitting the paragraph into sentences
    // has to cut a run in two. The spaces between runs belong to the first and third runs; without
    // them the words on either side of the bold text would join.
    return "<a:p>" + run("The " + words(seed, 4) + " ", "") + run(words(seed + 1, 3), " b=\"1\"") +
           run(" is " + words(seed + 2, 3) + ". Our " + words(seed + 3, 5) + " follows.", " i=\"1\"") + "</a:p>";
}

// The frame size is the sum of its cells: four columns of 2057400 make 8229600 and four rows of
// 370000 make 1480000. Changing the number of rows or columns means changing the grid and the
// frame as well. The id is fixed at 20, so a slide can hold only one such table.
std::string table(int seed) {
    std::string xml =
        "<p:graphicFrame><p:nvGraphicFramePr><p:cNvPr id=\"20\" name=\"Table\"/><p:cNvGraphicFramePr/><p:nvPr/>"
        "</p:nvGraphicFramePr><p:xfrm><a:off x=\"457200\" y=\"4000000\"/><a:ext cx=\"8229600\" cy=\"1480000\"/>"
        "</p:xfrm><a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/table\"><a:tbl>"
        "<a:tblGrid><a:gridCol w=\"2057400\"/><a:gridCol w=\"2057400\"/><a:gridCol w=\"2057400\"/>"
        "<a:gridCol w=\"2057400\"/></a:tblGrid>";
    for (int row = 0; row < 4; ++row) {
        xml += "<a:tr h=\"370000\">";
        // Each cell gets its own seed, counted row by row: for seed 0, row 1 and column 2 use seed
        // 6.
        for (int column = 0; column < 4; ++column)
            xml += "<a:tc><a:txBody><a:bodyPr/><a:lstStyle/><a:p>" + run(words(seed + row * 4 + column, 2), "") +
                   "</a:p></a:txBody><a:tcPr/></a:tc>";
        xml += "</a:tr>";
    }
    return xml + "</a:tbl></a:graphicData></a:graphic></p:graphicFrame>";
}

// The slide function of the large deck. Body paragraphs take eight consecutive seeds per slide, so
// index 1 uses 8 to 15. Its shapes carry their own positions and are not placeholders, so nothing
// has to be inherited from the layout or master.
std::string slide_xml(int index) {
    std::string paragraphs;
    for (int k = 0; k < 8; ++k)
        paragraphs += body_paragraph(index * 8 + k);
    return std::string(kHead) + "<p:sld" + kNamespaces + ">" + kTreeHead +
           shape(2, "Title", "<a:p>" + run("Slide " + std::to_string(index + 1) + ": " + words(index, 3), "") +
                                 "</a:p>") +
           shape(3, "Body", paragraphs) + table(index) + kTreeEnd + "</p:sld>";
}

// The two paragraphs put into the notes part of each slide, whichever slide function the deck
// uses.
std::string notes_xml(int index) {
    return std::string(kHead) + "<p:notes" + kNamespaces + ">" + kTreeHead +
           shape(2, "Notes", "<a:p>" + run("Say " + words(index, 6) + " first.", "") + "</a:p><a:p>" +
                                 run("Then " + words(index + 5, 6) + ".", "") + "</a:p>") +
           kTreeEnd + "</p:notes>";
}

// The type is just the last segment of the relationship URI, and the target is relative to the
// folder of the part that owns the relationship, hence the "../" in links from slides and notes.
std::string relationship(std::string_view id, std::string_view type, std::string_view target) {
    return "<Relationship Id=\"" + std::string(id) + "\" Type=\"" + kRelationships + std::string(type) +
           "\" Target=\"" + std::string(target) + "\"/>";
}

// Wraps items already made by relationship; ids have to be unique only within one such list, which
// is why rId1 recurs in many parts.
std::string relationships(std::string_view items) {
    return std::string(kHead) + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
           std::string(items) + "</Relationships>";
}

// The part name is given without its leading slash, which is added here. Only presentationml types
// can be written this way, so the theme's override is spelled out in make_pptx.
std::string override_type(std::string_view part, std::string_view type) {
    return "<Override PartName=\"/" + std::string(part) + "\" ContentType=\"" + kContentType + std::string(type) +
           "+xml\"/>";
}

// A 2×2 RGB picture.
constexpr char kPicture[] =
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x02\x00\x00\x00\x02\x08\x02\x00"
    "\x00\x00\xfd\xd4\x9a\x73\x00\x00\x00\x11\x49\x44\x41\x54\x78\x9c\x63\xf8\xcf\x00\x04\x10\xe2\xff\x7f\x06\x00"
    "\x1f\xef\x04\xfc\xce\x5f\xe6\x47\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82";

// Supplies what the preview deck refers to by name or number: the accent colours of the fills, the
// major font behind "+mj-lt" in the title style, and the first fill and line styles that the
// shapes' style references select with idx 1. Within those styles phClr stands for the colour
// given by the reference.
std::string theme_xml() {
    return std::string(kHead) + "<a:theme" + kNamespaces + " name=\"Bench\"><a:themeElements><a:clrScheme name=\"Bench\">"
           "<a:dk1><a:sysClr val=\"windowText\" lastClr=\"000000\"/></a:dk1>"
           "<a:lt1><a:sysClr val=\"window\" lastClr=\"FFFFFF\"/></a:lt1>"
           "<a:dk2><a:srgbClr val=\"44546A\"/></a:dk2><a:lt2><a:srgbClr val=\"E7E6E6\"/></a:lt2>"
           "<a:accent1><a:srgbClr val=\"4472C4\"/></a:accent1><a:accent2><a:srgbClr val=\"ED7D31\"/></a:accent2>"
           "<a:accent3><a:srgbClr val=\"A5A5A5\"/></a:accent3><a:accent4><a:srgbClr val=\"FFC000\"/></a:accent4>"
           "<a:accent5><a:srgbClr val=\"5B9BD5\"/></a:accent5><a:accent6><a:srgbClr val=\"70AD47\"/></a:accent6>"
           "<a:hlink><a:srgbClr val=\"0563C1\"/></a:hlink><a:folHlink><a:srgbClr val=\"954F72\"/></a:folHlink>"
           "</a:clrScheme><a:fontScheme name=\"Bench\"><a:majorFont><a:latin typeface=\"Calibri Light\"/>"
           "</a:majorFont><a:minorFont><a:latin typeface=\"Calibri\"/></a:minorFont></a:fontScheme>"
           "<a:fmtScheme name=\"Bench\"><a:fillStyleLst><a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill>"
           "</a:fillStyleLst><a:lnStyleLst><a:ln w=\"6350\"><a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill>"
           "<a:prstDash val=\"solid\"/></a:ln><a:ln w=\"12700\"><a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill>"
           "</a:ln><a:ln w=\"19050\"><a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill></a:ln></a:lnStyleLst>"
           "<a:effectStyleLst/><a:bgFillStyleLst><a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill>"
           "</a:bgFillStyleLst></a:fmtScheme></a:themeElements></a:theme>";
}

// Titles centred and large; body levels with their own bullet characters and sizes.
constexpr char kMasterTextStyles[] =
    "<p:txStyles><p:titleStyle><a:lvl1pPr algn=\"ctr\"><a:defRPr sz=\"4400\" kern=\"1200\"><a:solidFill>"
    "<a:schemeClr val=\"tx1\"/></a:solidFill><a:latin typeface=\"+mj-lt\"/></a:defRPr></a:lvl1pPr></p:titleStyle>"
    "<p:bodyStyle><a:lvl1pPr marL=\"342900\" indent=\"-342900\"><a:spcBef><a:spcPct val=\"20000\"/></a:spcBef>"
    "<a:buFont typeface=\"Arial\"/><a:buChar char=\"&#8226;\"/><a:defRPr sz=\"2800\"><a:solidFill>"
    "<a:schemeClr val=\"tx1\"/></a:solidFill></a:defRPr></a:lvl1pPr><a:lvl2pPr marL=\"742950\" indent=\"-285750\">"
    "<a:buFont typeface=\"Wingdings\"/><a:buChar char=\"&#167;\"/><a:defRPr sz=\"2400\"/></a:lvl2pPr></p:bodyStyle>"
    "<p:otherStyle><a:lvl1pPr><a:defRPr sz=\"1800\"/></a:lvl1pPr></p:otherStyle></p:txStyles>";

// Offsets and sizes are in EMU, 914400 to the inch, so an x of 457200 is half an inch.
std::string transform(int x, int y, int cx, int cy) {
    return "<a:xfrm><a:off x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\"/><a:ext cx=\"" +
           std::to_string(cx) + "\" cy=\"" + std::to_string(cy) + "\"/></a:xfrm>";
}

// A placeholder for the master and layout, with a position but no text. The idx argument is a
// whole attribute with its leading space, or empty. Type and idx have to agree with those given to
// preview_placeholder, as that is how a slide's placeholder finds the one it inherits from.
std::string placeholder(int id, std::string_view type, std::string_view idx, int x, int y, int cx, int cy) {
    return "<p:sp><p:nvSpPr><p:cNvPr id=\"" + std::to_string(id) + "\" name=\"" + std::string(type) +
           "\"/><p:cNvSpPr/><p:nvPr><p:ph type=\"" + std::string(type) + "\"" + std::string(idx) +
           "/></p:nvPr></p:nvSpPr><p:spPr>" + transform(x, y, cx, cy) +
           "</p:spPr><p:txBody><a:bodyPr/><a:lstStyle/><a:p><a:endParaRPr/></a:p></p:txBody></p:sp>";
}

// The position in this array is the kind passed to preset_shape, which derives fill, outline and
// shadow from it; reordering the names changes how each shape looks.
const char* const kPresets[] = {"rect", "roundRect", "ellipse", "triangle", "rightArrow",
                                 "star5", "wedgeRectCallout", "flowChartDecision", "cloud", "line"};

// Solid fills in theme colours and two-stop gradients in turn, dashed and plain outlines, arrow
// heads on the line and a shadow on every third shape.
std::string preset_shape(int id, int kind, int seed) {
    // Kind must be 0 to 9, as it indexes kPresets unchecked. Kind 7, for example, is odd and so
    // gets a gradient; its accent is 7 % 6 + 1 = 2, its outline 12700 * 2 = 25400 wide, and it has
    // neither dashes nor shadow.
    const bool gradient = kind % 2 == 1;
    const std::string fill =
        gradient ? "<a:gradFill><a:gsLst><a:gs pos=\"0\"><a:srgbClr val=\"FFFFFF\"/></a:gs><a:gs pos=\"100000\">"
                   "<a:schemeClr val=\"accent" + std::to_string(kind % 6 + 1) + "\"/></a:gs></a:gsLst>"
                   "<a:lin ang=\"5400000\" scaled=\"0\"/></a:gradFill>"
                 : "<a:solidFill><a:schemeClr val=\"accent" + std::to_string(kind % 6 + 1) +
                       "\"><a:lumMod val=\"75000\"/></a:schemeClr></a:solidFill>";
    // Widths cycle through 12700, 25400 and 38100, which are 1, 2 and 3 points. The element stays
    // open because the dash and the arrow heads have to follow the fill inside a:ln, in that
    // order.
    std::string line = "<a:ln w=\"" + std::to_string(12700 * (kind % 3 + 1)) +
                       "\"><a:solidFill><a:srgbClr val=\"1F3864\"/></a:solidFill>";
    // True for kinds 2 and 6.
    if (kind % 4 == 2) line += "<a:prstDash val=\"dash\"/>";
    if (std::string_view(kPresets[kind]) == "line") line += "<a:headEnd type=\"triangle\"/><a:tailEnd type=\"arrow\"/>";
    line += "</a:ln>";
    // Kinds 0, 3, 6 and 9 get the shadow; the others add no effect list at all.
    const std::string shadow = kind % 3 == 0 ? "<a:effectLst><a:outerShdw blurRad=\"40000\" dist=\"23000\" "
                                                "dir=\"5400000\"><a:srgbClr val=\"000000\"><a:alpha val=\"35000\"/>"
                                                "</a:srgbClr></a:outerShdw></a:effectLst>"
                                              : "";
    // Shapes sit on a grid of five columns and two rows. Kind 7 is column 2 of row 1, at x 3857200
    // and y 4500000. The steps of 1700000 and 900000 leave gaps of 200000 and 100000 between
    // shapes. Inside p:spPr the schema fixes the order: transform, geometry, fill, line, then
    // effects.
    return "<p:sp><p:nvSpPr><p:cNvPr id=\"" + std::to_string(id) + "\" name=\"Shape " + std::to_string(id) +
           "\"/><p:cNvSpPr/><p:nvPr/></p:nvSpPr><p:spPr>" +
           transform(457200 + (kind % 5) * 1700000, 3600000 + (kind / 5) * 900000, 1500000, 800000) +
           "<a:prstGeom prst=\"" + kPresets[kind] + "\"><a:avLst/></a:prstGeom>" + fill + line + shadow +
           "</p:spPr><p:style><a:lnRef idx=\"1\"><a:schemeClr val=\"accent1\"/></a:lnRef><a:fillRef idx=\"1\">"
           "<a:schemeClr val=\"accent1\"/></a:fillRef><a:effectRef idx=\"0\"><a:schemeClr val=\"accent1\"/>"
           "</a:effectRef><a:fontRef idx=\"minor\"><a:schemeClr val=\"lt1\"/></a:fontRef></p:style>"
           "<p:txBody><a:bodyPr rtlCol=\"0\" anchor=\"ctr\"/><a:lstStyle/><a:p><a:pPr algn=\"ctr\"/>" +
           run(words(seed + kind, 2), "") + "</a:p></p:txBody></p:sp>";
}

// The child area of 4000000 by 2000000 is mapped onto 2000000 by 1000000, so the preview has to
// halve the children: a width of 1500000 shows as 750000. The group uses id, id + 1 and id + 2,
// and the caller has to keep all three free.
std::string group_shape(int id, int seed) {
    return "<p:grpSp><p:nvGrpSpPr><p:cNvPr id=\"" + std::to_string(id) +
           "\" name=\"Group\"/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr><p:grpSpPr><a:xfrm><a:off x=\"6400000\" "
           "y=\"1600000\"/><a:ext cx=\"2000000\" cy=\"1000000\"/><a:chOff x=\"0\" y=\"0\"/><a:chExt cx=\"4000000\" "
           "cy=\"2000000\"/></a:xfrm></p:grpSpPr>" +
           preset_shape(id + 1, 0, seed) + preset_shape(id + 2, 2, seed) + "</p:grpSp>";
}

// The picture is reached through the slide's relationship rId3, which make_pptx writes only when
// DECK_CONTENT::picture is set. A slide function that calls this needs that flag.
std::string picture(int id) {
    return "<p:pic><p:nvPicPr><p:cNvPr id=\"" + std::to_string(id) +
           "\" name=\"Picture\"/><p:cNvPicPr/><p:nvPr/></p:nvPicPr><p:blipFill><a:blip r:embed=\"rId3\"/>"
           "<a:stretch><a:fillRect/></a:stretch></p:blipFill><p:spPr>" +
           transform(6400000, 2800000, 1800000, 700000) +
           "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></p:spPr></p:pic>";
}

// Bulleted paragraphs on two levels from the master, then paragraphs numbered in capitals and
// in decimals.
std::string list_paragraphs(int seed) {
    std::string xml;
    // The levels run 0, 1, 0, so both bullet definitions of the master are used and the list
    // returns to the outer level.
    for (int k = 0; k < 3; ++k)
        xml += "<a:p><a:pPr lvl=\"" + std::to_string(k % 2) + "\"/>" + run(words(seed + k, 5) + ".", "") + "</a:p>";
    // These paragraphs override the inherited bullet. The first is numbered in capitals and the
    // next two in decimals, so the numbering scheme changes in the middle of the list.
    for (int k = 0; k < 3; ++k)
        xml += std::string("<a:p><a:pPr marL=\"457200\" indent=\"-457200\"><a:buFont typeface=\"+mj-lt\"/>") +
               (k == 0 ? "<a:buAutoNum type=\"alphaUcPeriod\"/>" : "<a:buAutoNum type=\"arabicPeriod\"/>") +
               "</a:pPr>" + run(words(seed + k + 3, 4) + ".", "") + "</a:p>";
    return xml;
}

// The empty p:spPr is deliberate here: position and size come from the layout's placeholder of the
// same type and idx, and bullets and indents from the master's text styles. The preview therefore
// has to resolve inheritance to place this text.
std::string preview_placeholder(int id, std::string_view type, std::string_view idx, std::string_view paragraphs) {
    return "<p:sp><p:nvSpPr><p:cNvPr id=\"" + std::to_string(id) + "\" name=\"" + std::string(type) +
           "\"/><p:cNvSpPr><a:spLocks noGrp=\"1\"/></p:cNvSpPr><p:nvPr><p:ph type=\"" + std::string(type) + "\"" +
           std::string(idx) + "/></p:nvPr></p:nvSpPr><p:spPr/><p:txBody><a:bodyPr/><a:lstStyle/>" +
           std::string(paragraphs) + "</p:txBody></p:sp>";
}

// Title and list placeholders, ten preset shapes, a group, a picture, and a table on every fifth slide.
std::string preview_slide_xml(int index) {
    // Ids are spread out to stay unique on the slide: 2 and 3 for placeholders, 20 for the table,
    // 30 to 39 for presets, 50 to 52 for the group and 60 for the picture.
    std::string shapes =
        preview_placeholder(2, "title", "", "<a:p>" + run("Slide " + std::to_string(index + 1) + ": " + words(index, 3), "") + "</a:p>") +
        preview_placeholder(3, "body", " idx=\"1\"", list_paragraphs(index * 6));
    for (int kind = 0; kind < 10; ++kind)
        shapes += preset_shape(30 + kind, kind, index);
    shapes += group_shape(50, index) + picture(60);
    // Indexes 0, 5 and 10 are the slides numbered 1, 6 and 11.
    if (index % 5 == 0) shapes += table(index);
    return std::string(kHead) + "<p:sld" + kNamespaces + ">" + kTreeHead + shapes + kTreeEnd + "</p:sld>";
}

// What a generated deck holds besides its slides and notes.
struct DECK_CONTENT {
    // Has to be set, since make_pptx calls it for each slide without a null check. The other
    // members may keep their defaults, which leave the master and layout without shapes.
    std::string (*slide)(int index) = nullptr;
    std::string master_shapes;
    std::string master_text_styles;  // "p:txStyles", or empty
    std::string layout_shapes;
    bool theme = false;    // a theme for the master: colours, fonts, line and fill styles
    bool picture = false;  // every slide links the picture "ppt/media/image1.png" as rId3
};

// Runs in two stages. The slide loop adds the slide and notes parts and, alongside, collects their
// entries for the content types, the slide list and the presentation's relationships. The parts
// that hold those lists are written after the loop, once the lists are complete. With zero slides
// the result still has its master, layout and notes master.
GENERATED_PACKAGE make_pptx(int slides, const DECK_CONTENT& deck) {
    std::vector<std::pair<std::string, std::string>> parts;
    std::string types = std::string(kHead) +
                        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                        "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package."
                        "relationships+xml\"/><Default Extension=\"xml\" ContentType=\"application/xml\"/>" +
                        override_type("ppt/presentation.xml", "presentation.main") +
                        override_type("ppt/slideMasters/slideMaster1.xml", "slideMaster") +
                        override_type("ppt/slideLayouts/slideLayout1.xml", "slideLayout") +
                        override_type("ppt/notesMasters/notesMaster1.xml", "notesMaster");
    if (deck.picture) types += "<Default Extension=\"png\" ContentType=\"image/png\"/>";
    std::string slide_list;
    std::string presentation_relationships =
        relationship("rId1", "slideMaster", "slideMasters/slideMaster1.xml") +
        relationship("rId2", "notesMaster", "notesMasters/notesMaster1.xml");
    // Stays empty without a picture, so the same expression in the loop serves both decks.
    const std::string picture_link = deck.picture ? relationship("rId3", "image", "../media/image1.png") : "";
    for (int i = 0; i < slides; ++i) {
        const std::string n = std::to_string(i + 1);
        // Slide relationships start at rId10, clear of rId1 and rId2, which the master and notes
        // master hold in the same list. Index 0 becomes slide1.xml with rId10 and slide id 256.
        const std::string id = "rId" + std::to_string(i + 10);
        // The format requires slide ids of at least 256, hence the offset.
        slide_list += "<p:sldId id=\"" + std::to_string(256 + i) + "\" r:id=\"" + id + "\"/>";
        presentation_relationships += relationship(id, "slide", "slides/slide" + n + ".xml");
        types += override_type("ppt/slides/slide" + n + ".xml", "slide") +
                 override_type("ppt/notesSlides/notesSlide" + n + ".xml", "notesSlide");
        parts.emplace_back("ppt/slides/slide" + n + ".xml", deck.slide(i));
        // The ids here are fixed: rId1 for the layout, rId2 for the notes and rId3 for the picture
        // that the slide's XML embeds.
        parts.emplace_back("ppt/slides/_rels/slide" + n + ".xml.rels",
                           relationships(relationship("rId1", "slideLayout", "../slideLayouts/slideLayout1.xml") +
                                         relationship("rId2", "notesSlide", "../notesSlides/notesSlide" + n + ".xml") +
                                         picture_link));
        parts.emplace_back("ppt/notesSlides/notesSlide" + n + ".xml", notes_xml(i));
        // Notes link back to their slide, so slide and notes refer to each other and both numbers
        // have to match.
        parts.emplace_back("ppt/notesSlides/_rels/notesSlide" + n + ".xml.rels",
                           relationships(relationship("rId1", "notesMaster", "../notesMasters/notesMaster1.xml") +
                                         relationship("rId2", "slide", "../slides/slide" + n + ".xml")));
    }
    const std::string empty_tree = std::string(kTreeHead) + kTreeEnd;
    // Maps the names used on slides to theme colours, so tx1 in the master's text styles means dk1
    // of the theme.
    const std::string color_map =
        "<p:clrMap bg1=\"lt1\" tx1=\"dk1\" bg2=\"lt2\" tx2=\"dk2\" accent1=\"accent1\" accent2=\"accent2\" "
        "accent3=\"accent3\" accent4=\"accent4\" accent5=\"accent5\" accent6=\"accent6\" hlink=\"hlink\" "
        "folHlink=\"folHlink\"/>";
    std::string master_links = relationship("rId1", "slideLayout", "../slideLayouts/slideLayout1.xml");
    if (deck.theme) {
        master_links += relationship("rId2", "theme", "../theme/theme1.xml");
        types += "<Override PartName=\"/ppt/theme/theme1.xml\" "
                 "ContentType=\"application/vnd.openxmlformats-officedocument.theme+xml\"/>";
        parts.emplace_back("ppt/theme/theme1.xml", theme_xml());
    }
    // The picture contains zero bytes, so its length has to be given explicitly; a plain C string
    // conversion would stop at the first one. The subtracted 1 is the literal's terminator.
    if (deck.picture) parts.emplace_back("ppt/media/image1.png", std::string(kPicture, sizeof kPicture - 1));
    // The list is closed here, so a part that needs an override has to be added to types before
    // this line.
    parts.emplace_back("[Content_Types].xml", types + "</Types>");
    parts.emplace_back("_rels/.rels", relationships(relationship("rId1", "officeDocument", "ppt/presentation.xml")));
    // Master ids start at 2147483648, and the layout takes the next number because masters and
    // layouts share one id range. The slide measures 9144000 by 6858000, that is 10 by 7.5 inches.
    parts.emplace_back("ppt/presentation.xml",
                       std::string(kHead) + "<p:presentation" + kNamespaces +
                           "><p:sldMasterIdLst><p:sldMasterId id=\"2147483648\" r:id=\"rId1\"/></p:sldMasterIdLst>"
                           "<p:notesMasterIdLst><p:notesMasterId r:id=\"rId2\"/></p:notesMasterIdLst><p:sldIdLst>" +
                           slide_list +
                           "</p:sldIdLst><p:sldSz cx=\"9144000\" cy=\"6858000\"/><p:notesSz cx=\"6858000\" "
                           "cy=\"9144000\"/></p:presentation>");
    parts.emplace_back("ppt/_rels/presentation.xml.rels", relationships(presentation_relationships));
    // The schema fixes the order of the master's children: shape tree, colour map, layout list,
    // then text styles. Empty text styles simply leave the last one out.
    parts.emplace_back("ppt/slideMasters/slideMaster1.xml",
                       std::string(kHead) + "<p:sldMaster" + kNamespaces + ">" + kTreeHead + deck.master_shapes +
                           kTreeEnd + color_map +
                           "<p:sldLayoutIdLst><p:sldLayoutId id=\"2147483649\" r:id=\"rId1\"/></p:sldLayoutIdLst>" +
                           deck.master_text_styles + "</p:sldMaster>");
    parts.emplace_back("ppt/slideMasters/_rels/slideMaster1.xml.rels", relationships(master_links));
    parts.emplace_back("ppt/slideLayouts/slideLayout1.xml",
                       std::string(kHead) + "<p:sldLayout" + kNamespaces + ">" + kTreeHead + deck.layout_shapes +
                           kTreeEnd + "</p:sldLayout>");
    parts.emplace_back("ppt/slideLayouts/_rels/slideLayout1.xml.rels",
                       relationships(relationship("rId1", "slideMaster", "../slideMasters/slideMaster1.xml")));
    parts.emplace_back("ppt/notesMasters/notesMaster1.xml",
                       std::string(kHead) + "<p:notesMaster" + kNamespaces + ">" + empty_tree + color_map +
                           "</p:notesMaster>");
    return make_deflated_package(parts);
}

}  // namespace

// Only the slide function is set: slide_xml uses no placeholders, theme colours or picture, so the
// master and layout can stay empty.
GENERATED_PACKAGE make_large_pptx(int slides) { return make_pptx(slides, {.slide = slide_xml}); }

// The theme and picture flags are needed because the slides use accent colours and embed rId3. The
// layout narrows the master's body from 8229600 to 4114800, so the list ends at x 4572000, left of
// the group and picture at 6400000. A preview that skipped the layout would draw the text across
// the full width.
GENERATED_PACKAGE make_preview_pptx(int slides) {
    return make_pptx(slides, {.slide = preview_slide_xml,
                              .master_shapes = placeholder(2, "title", "", 457200, 274638, 8229600, 1143000) +
                                               placeholder(3, "body", " idx=\"1\"", 457200, 1600200, 8229600, 4525963),
                              .master_text_styles = kMasterTextStyles,
                              .layout_shapes = placeholder(2, "title", "", 457200, 274638, 8229600, 1143000) +
                                               placeholder(3, "body", " idx=\"1\"", 457200, 1600200, 4114800, 4525963),
                              .theme = true,
                              .picture = true});
}

}  // namespace qelt::bench
