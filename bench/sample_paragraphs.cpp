/*
 * Strings a fixed list of sentences together into benchmark text, one list per language. Each
 * accessor keeps its list in a function-local static, so the first call pays for the building and
 * later ones return the same vector.
 */
#include "sample_paragraphs.h"

#include <cstddef>

namespace qelt::bench {

namespace {

constexpr std::size_t text_size = 10 * 1024 * 1024;

// Paragraphs of varied sentences, with abbreviations, decimals, quotes and brackets.
std::vector<std::string> make_paragraphs(const std::vector<std::string>& sentences, std::size_t per_paragraph) {
    std::vector<std::string> paragraphs;
    std::size_t total = 0;
    std::size_t next = 0;
    // Sizes are in bytes, so the Chinese text reaches the limit with fewer characters. The last
    // paragraph may overshoot it. An empty paragraph would never end this loop.
    while (total < text_size) {
        std::string paragraph;
        // The position carries over between paragraphs: with eight sentences, the second paragraph
        // takes 6, 7, 0, 1, 2, 3.
        for (std::size_t k = 0; k < per_paragraph; ++k)
            paragraph += sentences[next++ % sentences.size()];
        // Counted before the move below empties the paragraph.
        total += paragraph.size();
        paragraphs.push_back(std::move(paragraph));
    }
    return paragraphs;
}

}  // namespace

const std::vector<std::string>& english_paragraphs() {
    static const std::vector<std::string> paragraphs = make_paragraphs(
        {
            "Mr. Smith reviewed the translation memory on Monday. ",
            "The results improved by 3.5 percent over the last release! ",
            "Did the reviewer check \"all\" of the terms? ",
            "See the appendix (section 4.2) for details. ",
            "Prices rose to $1,234,567 in the third quarter, according to the report. ",
            "Wait... the file was not saved. ",
            "She said: \"It's done.\" Then she left the office early. ",
            "Visit https://example.com/docs for the full manual. ",
        },
        6);
    return paragraphs;
}

const std::vector<std::string>& chinese_paragraphs() {
    static const std::vector<std::string> paragraphs = make_paragraphs(
        {
            "翻译记忆库在周一经过了审校。",
            "结果比上一个版本提高了百分之三点五！",
            "审校人员检查了“所有”术语吗？",
            "详见附录（第4.2节）。",
            "据报告，第三季度价格上涨到1,234,567元。",
            "他说：“已经完成了。”然后提早离开了办公室。",
            "请访问网站查看完整手册；文件尚未保存……",
        },
        6);
    return paragraphs;
}

}  // namespace qelt::bench
