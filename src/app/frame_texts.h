#pragma once
// Texts and sizes of the main window that follow from its state: the title, the version line of
// the about box, the project file filters and the status bar's parts.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "project/project_file.h"

namespace qelt::app {

inline constexpr std::uint32_t PROGRAM_VERSION = 0x20250502;
inline constexpr const char* PROGRAM_TITLE = "OrvaneCAT 2025";
inline constexpr const char* HOME_PAGE = "https://www.orvanecat.com";
// Caption of the messages about windows that cannot be opened.
inline constexpr const char* WINDOW_LIMIT_CAPTION = "OrvaneCAT 2024";
inline constexpr const char* WINDOW_LIMIT_MESSAGE = "无法打开更多的窗口。";
inline constexpr std::size_t MAX_MAIN_WINDOWS = 63;

// "翻译项目 - manual" (kind name and the file name without folder and extension, "无标题" for a
// project never saved); "OrvaneCAT 2025 - <home page>" for a window whose project was closed.
std::string window_title(bool has_view, PROJECT_KIND kind, const std::filesystem::path& path);

// "OrvaneCAT v2025.5.2": the parts of the version in hexadecimal without leading zeros.
std::string version_line(std::uint32_t version = PROGRAM_VERSION);

struct PROJECT_FILTER {
    const char* description;  // "翻译项目(*.qpr)"
    const char* pattern;      // "*.QPR"
};

// What the open dialog offers, first the default.
const std::vector<PROJECT_FILTER>& open_project_filters();
// The one filter a project of the kind is saved under (alignment projects as translation ones).
PROJECT_FILTER save_project_filter(PROJECT_KIND kind);

// The width of the status bar's first part: the client width less twelve scroll-arrow widths,
// never below zero; the second part takes the rest.
int status_first_part_width(int client_width, int scroll_arrow_width);

}  // namespace qelt::app
