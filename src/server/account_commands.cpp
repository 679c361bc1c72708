/*
 * Builds the request line of an account command and turns the server's raw reply into an
 * ACCOUNT_ANSWER. The order matters: account_command_line gives the line to send,
 * account_reply_error then checks the reply for a known code, and read_account_reply may follow
 * only when that gave no error, because it takes its input as the answer itself. The texts and
 * codes of a command sit in one table entry found by form_of. No state is kept between calls, so
 * an answer depends on the command and its reply alone.
 */
#include "server/account_commands.h"

#include "server/account_protocol.h"

#include "base/compression.h"
#include "base/key_value_lines.h"
#include "textcore/line_splitting.h"

#include <array>
#include <utility>

namespace qelt::server {

namespace {

// A default-built entry has an empty code and marks an unused slot of the table.
struct REPLY_CODE {
    std::string_view code;
    std::string_view text;
};

// There are four code slots because server_info needs four; a command with fewer leaves the rest
// empty.
struct COMMAND_FORM {
    std::string_view stop_text;
    std::string_view unpack_failure;  // definitions only
    std::array<REPLY_CODE, 4> codes;
};

// The forms are function statics, built on first use and kept until the program ends. The views
// that account_stop_text and account_reply_error hand out point to string literals, so callers may
// hold them without copying.
const COMMAND_FORM& form_of(ACCOUNT_COMMAND command) {
    static const COMMAND_FORM change_password{"无法更改密码。", {}, {{{"401", "不正确的用户密码。"}}}};
    static const COMMAND_FORM server_list{"Can not get server list.", {}, {}};
    static const COMMAND_FORM server_info{"Can not get server info.",
                                          {},
                                          {{{"407", "当前用户不是该协同服务器的成员。"},
                                            {"408", "协同服务器未启动。"},
                                            {"404", "没有找到协同服务器。"},
                                            {"400", "无法获取协同服务器信息。"}}}};
    static const COMMAND_FORM translation_settings{"Can not get online translation info.",
                                                   "Incorrect online translation info.",
                                                   {{{"404", "无法获取翻译引擎信息。"}}}};
    static const COMMAND_FORM translation_engine{"Can not get online translation engine.",
                                                 "Incorrect online translation engine.",
                                                 {{{"404", "无法获取翻译引擎信息。"}}}};
    static const COMMAND_FORM online_dictionary{"Can not get online translation engine.",
                                                "Incorrect online dictionary.",
                                                {{{"404", "无法获取在线词典信息。"}}}};
    static const COMMAND_FORM assistant_engine{"Can not get assistant engine info.",
                                               "Incorrect assistant engine info.",
                                               {{{"404", "无法获取大模型信息。"}}}};
    switch (command) {
    case ACCOUNT_COMMAND::change_password:
        return change_password;
    case ACCOUNT_COMMAND::server_list:
        return server_list;
    case ACCOUNT_COMMAND::server_info:
        return server_info;
    case ACCOUNT_COMMAND::translation_settings:
        return translation_settings;
    case ACCOUNT_COMMAND::translation_engine:
        return translation_engine;
    case ACCOUNT_COMMAND::online_dictionary:
        return online_dictionary;
    case ACCOUNT_COMMAND::assistant_engine:
        break;
    }
    // Outside the switch so that every path returns; a value that is no enumerator would end here
    // too.
    return assistant_engine;
}

// Blanks separate the words and the line feed ends the line, so replace_blanks must treat each
// argument before it is added: "get_server_info" with "my server" gives "get_server_info
// my_server\n".
std::string line_of(std::string_view verb, std::initializer_list<std::string_view> arguments) {
    std::string line(verb);
    for (std::string_view argument : arguments) {
        line += ' ';
        line += replace_blanks(argument);
    }
    line += '\n';
    return line;
}

}  // namespace

std::string account_command_line(const ACCOUNT_REQUEST& request) {
    switch (request.command) {
    case ACCOUNT_COMMAND::change_password:
        return line_of("set_password", {request.argument, request.second_argument});
    case ACCOUNT_COMMAND::server_list:
        return line_of("get_server_list", {});
    case ACCOUNT_COMMAND::server_info:
        return line_of("get_server_info", {request.argument});
    case ACCOUNT_COMMAND::translation_settings:
        return line_of("get_online_translation", {});
    case ACCOUNT_COMMAND::translation_engine:
        return line_of("get_online_translation", {request.argument});
    case ACCOUNT_COMMAND::online_dictionary:
        // The temporary string lives until the whole return expression is done, so the view that
        // line_of receives stays valid.
        return line_of("get_online_dictionary", {std::to_string(request.dictionary_id)});
    case ACCOUNT_COMMAND::assistant_engine:
        break;
    }
    return line_of("get_assistant_engine", {request.argument});
}

std::string_view account_stop_text(ACCOUNT_COMMAND command) { return form_of(command).stop_text; }

std::string_view account_reply_error(ACCOUNT_COMMAND command, std::string_view reply) {
    if (command == ACCOUNT_COMMAND::change_password && reply == "200") return {};
    // Codes must match the whole reply, so "404 x" is no code. Unused slots are skipped, or an
    // empty reply would match them and return their empty text.
    for (const REPLY_CODE& code : form_of(command).codes)
        if (!code.code.empty() && reply == code.code) return code.text;
    // Only "200" changes the password; anything else, even text that starts with it, did not.
    if (command == ACCOUNT_COMMAND::change_password) return form_of(command).stop_text;
    return {};
}

// On failure only the error is set. The lists and the server info have no failure of their own: an
// empty reply simply leaves them empty.
void read_account_reply(ACCOUNT_COMMAND command, std::string_view reply, ACCOUNT_ANSWER& answer) {
    switch (command) {
    case ACCOUNT_COMMAND::change_password:
        return;
    case ACCOUNT_COMMAND::server_list:
        answer.server_names = parse_server_list(reply);
        return;
    case ACCOUNT_COMMAND::server_info:
        answer.server_info = parse_server_info(reply);
        return;
    // The remaining commands all fetch a packed definition and share the code below.
    default:
        break;
    }
    // Inflating into a buffer of its own keeps a partly unpacked definition out of the answer.
    std::vector<std::uint8_t> unpacked;
    if (reply.empty() ||
        !inflate_raw_ok(unpacked, reinterpret_cast<const std::uint8_t*>(reply.data()), reply.size())) {
        answer.error = form_of(command).unpack_failure;
        return;
    }
    answer.text.assign(unpacked.begin(), unpacked.end());
}

std::vector<std::string> parse_server_list(std::string_view reply) {
    std::vector<std::string_view> lines;
    split_trimmed_lines(lines, reply, true);
    // The lines are views into the reply, so they are copied into strings before the caller lets
    // the reply go.
    return {lines.begin(), lines.end()};
}

// Missing words leave their fields at the defaults. "abc 12 host:80" gives token "abc", number 12
// and address "host:80"; the number comes before the address on the wire.
COOPERATIVE_SERVER_INFO parse_server_info(std::string_view reply) {
    COOPERATIVE_SERVER_INFO info;
    std::vector<std::string_view> words;
    split_by_char(words, reply, ' ');
    if (!words.empty()) info.token = words[0];
    // A word without leading digits, or a number above 32 bits, becomes 0 rather than an error.
    if (words.size() >= 2) info.number = parse_unsigned_prefix(words[1], 10).value_or(0);
    if (words.size() >= 3) info.address = words[2];
    return info;
}

}  // namespace qelt::server
