/*
 * Keeps one static table of languages and derives from it an index by code: the index answers name
 * lookups, the table supplies the listing. Both are built on first use and then shared by all
 * callers. The names in the index are views of the table's literals, so nothing needs to be freed
 * or kept alive by callers.
 */
#include "base/language_names.h"

#include "textcore/utf8.h"

namespace qelt {

const std::vector<LANGUAGE_NAME_ENTRY>& language_name_table() {
    // Columns are Chinese name, English name, code. All three have the same type, so swapped
    // columns would still compile.
    static const std::vector<LANGUAGE_NAME_ENTRY> table = {
        {"简体中文", "Chinese", "zh"},
        {"繁体中文", "Traditional Chinese", "cht"},
        {"粤语", "Cantonese", "yue"},
        {"阿拉伯语", "Arabic", "ar"},
        {"保加利亚语", "Bulgarian", "bg"},
        {"捷克语", "Czech", "cs"},
        {"丹麦语", "Danish", "da"},
        {"德语", "German", "de"},
        {"希腊语", "Greek", "el"},
        {"英语", "English", "en"},
        {"西班牙语", "Spanish", "es"},
        {"爱沙尼亚语", "Estonian", "et"},
        {"芬兰语", "Finnish", "fi"},
        {"法语", "French", "fr"},
        {"匈牙利语", "Hungarian", "hu"},
        {"印度尼西亚语", "Indonesian", "id"},
        {"意大利语", "Italian", "it"},
        {"日语", "Japanese", "ja"},
        {"韩语", "Korean", "ko"},
        {"立陶宛语", "Lithuanian", "lt"},
        {"拉脱维亚语", "Latvian", "lv"},
        {"挪威语", "Norwegian", "nb"},
        {"荷兰语", "Dutch", "nl"},
        {"波兰语", "Polish", "pl"},
        {"葡萄牙语", "Portuguese", "pt"},
        {"罗马尼亚语", "Romanian", "ro"},
        {"俄语", "Russian", "ru"},
        {"斯洛伐克语", "Slovak", "sk"},
        {"斯洛文尼亚语", "Slovenian", "sl"},
        {"瑞典语", "Swedish", "sv"},
        {"泰语", "Thai", "th"},
        {"土耳其语", "Turkish", "tr"},
        {"乌克兰语", "Ukrainian", "uk"},
        {"越南语", "Vietnamese", "vi"},
    };
    return table;
}

const LANGUAGE_NAME_INDEX& language_name_index() {
    // The lambda runs once, when the static is initialized. The pair puts the English name first,
    // the reverse of the row's order, and emplace would keep the earlier row if a code appeared
    // twice.
    static const LANGUAGE_NAME_INDEX index = [] {
        LANGUAGE_NAME_INDEX built;
        for (const LANGUAGE_NAME_ENTRY& row : language_name_table())
            built.emplace(std::string(row.code), std::pair(row.english_name, row.chinese_name));
        return built;
    }();
    return index;
}

const char* get_language_display_name(std::string_view code, int kind) {
    const LANGUAGE_NAME_INDEX& index = language_name_index();
    // The map's transparent std::less<> compares the view directly, without building a temporary
    // string.
    const auto found = index.find(code);
    if (found == index.end())
        return nullptr;
    // The names are literals, so their views end in a NUL.
    if (kind == 0)
        return found->second.first.data();
    if (kind == 1)
        return found->second.second.data();
    return nullptr;
}

size_t list_language_names(std::vector<std::pair<std::string_view, std::u16string>>& out) {
    out.clear();
    // Walks the table because the index is sorted by code and would start with "ar" instead of
    // "zh". The codes handed out are views of literals and stay valid after the call.
    for (const LANGUAGE_NAME_ENTRY& row : language_name_table())
        out.emplace_back(row.code, utf8_view_to_wide(row.chinese_name));
    return out.size();
}

}  // namespace qelt
