#pragma once
// What a new main window is started with: a start command ("OpenProjectFile",
// "CreateTranslationProject", "CreateAlignProject") with its argument text and, for an opened
// project, the project already read; and the parsers of the texts that name them (the command
// line, the query strings of the start page and of the new-project settings).

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "project/project_file.h"

namespace qelt::app {

inline constexpr std::string_view OPEN_PROJECT_FILE = "OpenProjectFile";
inline constexpr std::string_view CREATE_TRANSLATION_PROJECT = "CreateTranslationProject";
inline constexpr std::string_view CREATE_ALIGN_PROJECT = "CreateAlignProject";

using START_ARGUMENTS = std::map<std::string, std::string, std::less<>>;

// A request for one new main window. The command owns its project and travels with the request,
// so nothing another request does can release it before the new window took it.
struct START_COMMAND {
    std::string command;
    std::string argument;  // the path for OpenProjectFile, "src=<id>&tar=<id>" for the create commands
    std::unique_ptr<CProjectFile> project;
};

// "a=1&b=2" as a map: pieces without "=" are skipped, the first occurrence of a key wins, the
// value may be empty or hold further "=", and nothing is decoded or trimmed.
START_ARGUMENTS parse_query_string(std::string_view text);

// The arguments a new window sees: {"filename": argument} for OpenProjectFile, else the argument
// read as a query string.
START_ARGUMENTS start_arguments(std::string_view command, std::string_view argument);

// The process's command line after the program name, as one text: the arguments joined by
// spaces, each one that holds a space (or is empty) in double quotes, so a path with spaces
// survives as one argument.
std::string join_command_line(const std::vector<std::string_view>& arguments);

// The project path a first window opens: a text starting with a double quote gives what lies up
// to the next one (none without it), any other the text up to its first space. None for an
// empty text or an empty path.
std::optional<std::string> command_line_path(std::string_view command_line);

// The path a second start hands over: after an opening double quote up to the next one or the
// end of the text, otherwise the whole text.
std::string handed_path(std::string_view command_line);

struct LANGUAGE_PAIR {
    std::uint16_t source = 0;
    std::uint16_t target = 0;
};

// "src" and "tar" read as decimal numbers; none when either is missing, not a number or beyond
// 16 bits (such an argument is never written by this program).
std::optional<LANGUAGE_PAIR> language_pair_of(const START_ARGUMENTS& arguments);

// The project a window starts with: the command's own for OpenProjectFile (taken out of it), a new
// project of the kind and languages for the create commands; none for any other command.
std::unique_ptr<CProjectFile> take_start_project(START_COMMAND& command);

// Whether a command names a project kind this program creates or opens.
bool is_start_command(std::string_view command);

}  // namespace qelt::app
