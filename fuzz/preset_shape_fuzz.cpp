// A preset name, a box, a fill and line, and an adjust list from the input, through the shape
// dispatch. Input: one byte choosing the name among every preset name and "Rect", two signed
// 16-bit sides (little-endian), one byte of switches, then the adjust list as records separated
// by '\n': a byte choosing the guide's name among those the shapes read (or none; with its high
// bit set the guide has no "fmla"), then the "fmla" text. Besides the sanitizers' findings, a
// "nan" or "inf" in the text is a failure: it would reach the page.

#include "office/xml_text.h"
#include "preview/shapes/preset_shape.h"
#include "preview/shapes/shape_fixture.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace qelt;

enum SWITCHES : std::uint8_t {
    kAdjustList = 1,
    kSolidFill = 2,
    kNoFillObject = 4,
    kLine = 8,
    kHeadEnd = 16,
    kTailEnd = 32,
    kAlpha = 64,
};

const std::vector<std::string>& names() {
    static const std::vector<std::string> all = [] {
        std::vector<std::string> list = all_preset_names();
        list.push_back("Rect");
        return list;
    }();
    return all;
}

std::string adjust_list(std::string_view records) {
    std::string list = "<a:avLst>";
    while (!records.empty()) {
        const std::size_t end = records.find('\n');
        const std::string_view record = records.substr(0, end);
        records = end == std::string_view::npos ? std::string_view() : records.substr(end + 1);
        if (record.empty()) continue;
        const std::uint8_t choice = static_cast<std::uint8_t>(record[0]);
        const std::size_t name = (choice & 0x7F) % (std::size(kAdjustGuideNames) + 1);
        list += "<a:gd";
        if (name < std::size(kAdjustGuideNames)) list += std::string(" name='") + kAdjustGuideNames[name] + "'";
        if (!(choice & 0x80)) list += " fmla='" + xml_escape(record.substr(1)) + "'";
        list += "/>";
    }
    return list + "</a:avLst>";
}

int side(const std::uint8_t* bytes) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 6) return -1;
    const std::string& name = names()[data[0] % names().size()];
    const std::uint8_t switches = data[5];
    const std::string_view records(reinterpret_cast<const char*>(data) + 6, size - 6);
    const std::string list = adjust_list(records);
    std::unique_ptr<CShapeFixture> fixture;
    try {
        fixture = std::make_unique<CShapeFixture>(
            switches & kAdjustList ? std::optional<std::string_view>(list) : std::nullopt);
    } catch (const std::invalid_argument&) {
        return -1;
    }
    CShapeGeneratorContext& context = fixture->context();
    context.width = side(data + 1);
    context.height = side(data + 3);
    if (switches & kNoFillObject) context.fill = nullptr;
    if (switches & kSolidFill)
        context.fill = std::make_shared<CSvgGenerator::CSolidFill>(
            "4472c4", switches & kAlpha ? std::optional<float>(0.5f) : std::nullopt);
    if (switches & kLine) context.line = {"#ff0000", "2px", "dashed", "4 2"};
    if (switches & kHeadEnd) context.head_end = &fixture->end_element();
    if (switches & kTailEnd) context.tail_end = &fixture->end_element();

    const std::string text = generate_preset_shape(context, name);
    if (text.find("nan") != std::string::npos || text.find("inf") != std::string::npos) std::abort();
    return 0;
}
