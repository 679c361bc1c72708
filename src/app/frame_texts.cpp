/*
 * Derives the title, version text, file filters and status bar split purely from the arguments,
 * without reading any window.
 */
#include "app/frame_texts.h"

#include <algorithm>
#include <cstdio>

namespace qelt::app {

std::string window_title(bool has_view, PROJECT_KIND kind, const std::filesystem::path& path) {
    if (!has_view) return std::string(PROGRAM_TITLE) + " - " + HOME_PAGE;
    const char* kind_name = "翻译项目";
    if (kind == PROJECT_ALIGNMENT) kind_name = "对齐项目";
    if (kind == PROJECT_PROOFREADING) kind_name = "审校项目";
    if (kind == PROJECT_REVISION) kind_name = "修订项目";
    // stem() drops the folder and only the last extension: a.b.qpr becomes a.b.
    const std::string name = path.empty() ? "无标题" : path.stem().string();
    return std::string(kind_name) + " - " + name;
}

std::string version_line(std::uint32_t version) {
    char line[64];
    // %x prints the digits as they stand in the hexadecimal constant: 0x20250502 splits into
    // 0x2025, 0x05 and 0x02 and reads 2025.5.2.
    std::snprintf(line, sizeof line, "OrvaneCAT v%x.%x.%x", version >> 16, (version >> 8) & 0xFF, version & 0xFF);
    return line;
}

const std::vector<PROJECT_FILTER>& open_project_filters() {
    static const std::vector<PROJECT_FILTER> filters = {
        {"翻译项目(*.qpr)", "*.QPR"},      {"审校项目(*.qpp)", "*.QPP"}, {"修订项目(*.qpa)", "*.QPA"},
        {"自动存盘文件(*.sav)", "*.sav"}, {"备份文件(*.bak)", "*.bak"},
    };
    return filters;
}

PROJECT_FILTER save_project_filter(PROJECT_KIND kind) {
    if (kind == PROJECT_PROOFREADING) return {"审校项目(*.qpp)", "*.QPP"};
    if (kind == PROJECT_REVISION) return {"修订项目(*.qpa)", "*.QPA"};
    return {"翻译项目(*.qpr)", "*.QPR"};
}

int status_first_part_width(int client_width, int scroll_arrow_width) {
    // With arrows 17 wide, a client width of 800 gives 800 - 204 = 596; a width of 150 would give
    // -54 and is raised to 0.
    return std::max(0, client_width - 12 * scroll_arrow_width);
}

}  // namespace qelt::app
