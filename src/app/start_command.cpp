/*
 * Turns command lines and query strings into paths, arguments and language pairs, and a start
 * command into the project its window shows. The functions keep no state and report unusable text
 * through an empty optional or a null pointer. A create command goes through parse_query_string
 * and language_pair_of before a project is made; an open command already carries its own.
 */
#include "app/start_command.h"

#include <charconv>

namespace qelt::app {

START_ARGUMENTS parse_query_string(std::string_view text) {
    START_ARGUMENTS arguments;
    std::size_t start = 0;
    // For "a=1&b=2", 7 characters long, start takes the values 0, 4 and 8, and 8 ends the loop. An
    // empty text gives one empty piece, which is skipped for lack of "=".
    while (start <= text.size()) {
        std::size_t end = text.find('&', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view piece = text.substr(start, end - start);
        start = end + 1;
        const std::size_t equals = piece.find('=');
        if (equals == std::string_view::npos) continue;
        // emplace leaves an existing key alone, which is what makes the first occurrence win;
        // assigning would keep the last.
        arguments.emplace(std::string(piece.substr(0, equals)), std::string(piece.substr(equals + 1)));
    }
    return arguments;
}

START_ARGUMENTS start_arguments(std::string_view command, std::string_view argument) {
    if (command == OPEN_PROJECT_FILE) return {{"filename", std::string(argument)}};
    return parse_query_string(argument);
}

std::string join_command_line(const std::vector<std::string_view>& arguments) {
    std::string line;
    for (std::string_view argument : arguments) {
        if (!line.empty()) line += ' ';
        // Quoting an empty argument keeps its place in the line and also keeps line non-empty, so
        // the next argument still gets its separating space.
        const bool quoted = argument.empty() || argument.find(' ') != std::string_view::npos;
        if (quoted) line += '"';
        line += argument;
        if (quoted) line += '"';
    }
    return line;
}

std::optional<std::string> command_line_path(std::string_view command_line) {
    std::string_view path;
    if (command_line.starts_with('"')) {
        const std::size_t closing = command_line.find('"', 1);
        if (closing == std::string_view::npos) return std::nullopt;
        // The closing quote's index less one is the path's length: in "a b" with its quotes, the
        // closing one is at 4 and the path has 3 characters. Whatever follows it is ignored.
        path = command_line.substr(1, closing - 1);
    } else {
        path = command_line.substr(0, command_line.find(' '));
    }
    if (path.empty()) return std::nullopt;
    return std::string(path);
}

std::string handed_path(std::string_view command_line) {
    // Unquoted text keeps its spaces here: a b stays whole, where command_line_path would give
    // just a.
    if (!command_line.starts_with('"')) return std::string(command_line);
    const std::string_view rest = command_line.substr(1);
    return std::string(rest.substr(0, rest.find('"')));
}

namespace {

std::optional<std::uint16_t> language_id(const START_ARGUMENTS& arguments, std::string_view key) {
    const auto found = arguments.find(key);
    if (found == arguments.end()) return std::nullopt;
    const std::string& text = found->second;
    std::uint16_t id = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
    // from_chars stops at the first non-digit without an error, so the end check is what rejects
    // "1033x". A sign, a leading space or 65536 already fails in the call.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return id;
}

}  // namespace

std::optional<LANGUAGE_PAIR> language_pair_of(const START_ARGUMENTS& arguments) {
    const std::optional<std::uint16_t> source = language_id(arguments, "src");
    const std::optional<std::uint16_t> target = language_id(arguments, "tar");
    if (!source || !target) return std::nullopt;
    return LANGUAGE_PAIR{*source, *target};
}

std::unique_ptr<CProjectFile> take_start_project(START_COMMAND& command) {
    // Moving the project out leaves the command's pointer null, so a second call returns null.
    if (command.command == OPEN_PROJECT_FILE) return std::move(command.project);
    PROJECT_KIND kind = 0;
    if (command.command == CREATE_TRANSLATION_PROJECT) kind = PROJECT_TRANSLATION;
    if (command.command == CREATE_ALIGN_PROJECT) kind = PROJECT_ALIGNMENT;
    // Zero stands for no matching create command, so the project kinds must be non-zero.
    if (kind == 0) return nullptr;
    const std::optional<LANGUAGE_PAIR> languages = language_pair_of(parse_query_string(command.argument));
    if (!languages) return nullptr;
    return new_project_file(kind, languages->source, languages->target);
}

bool is_start_command(std::string_view command) {
    // Names the same three commands take_start_project handles; a new command has to be added to
    // both.
    return command == OPEN_PROJECT_FILE || command == CREATE_TRANSLATION_PROJECT || command == CREATE_ALIGN_PROJECT;
}

}  // namespace qelt::app
