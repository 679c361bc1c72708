#pragma once
// The seven requests of the account server: each one's command line, the reply codes it knows,
// the text its caller gets when the worker stops, and how its reply becomes the caller's output.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qelt::server {

enum class ACCOUNT_COMMAND {
    change_password,       // "set_password <old> <new>"
    server_list,           // "get_server_list"
    server_info,           // "get_server_info <name>"
    translation_settings,  // "get_online_translation"
    translation_engine,    // "get_online_translation <engine>"
    online_dictionary,     // "get_online_dictionary <id>"
    assistant_engine,      // "get_assistant_engine <definition>"
};

// One request as a caller asks it.
struct ACCOUNT_REQUEST {
    ACCOUNT_COMMAND command = ACCOUNT_COMMAND::server_list;
    std::string argument;         // the old password, a group-server, engine or definition name
    std::string second_argument;  // the new password
    std::uint16_t dictionary_id = 0;
};

struct COOPERATIVE_SERVER_INFO {
    std::string token;    // keys the group server's handshake
    std::string address;  // host name, optionally ":" and a port
    std::uint32_t number = 0;
};

// One answered request, as the synchronous functions read it and as the asynchronous form posts it.
struct ACCOUNT_ANSWER {
    std::string error;  // empty on success
    std::string text;   // the unpacked definition
    std::vector<std::string> server_names;
    COOPERATIVE_SERVER_INFO server_info;
};

// The command line, ended by "\n". Every byte 0x00 to 0x20 of an argument becomes "_": an
// argument is one word of one line.
std::string account_command_line(const ACCOUNT_REQUEST& request);

// The text a caller gets when the worker stops before serving the request.
std::string_view account_stop_text(ACCOUNT_COMMAND command);

// The error text that a reply code gives, or empty when the reply is the answer itself.
std::string_view account_reply_error(ACCOUNT_COMMAND command, std::string_view reply);

// Turns a reply that is the answer into the outputs: definitions are inflated, lists split.
// A definition that is empty or does not inflate sets the command's unpack failure text.
void read_account_reply(ACCOUNT_COMMAND command, std::string_view reply, ACCOUNT_ANSWER& answer);

// The server names of a list reply: its lines trimmed, empty ones left out.
std::vector<std::string> parse_server_list(std::string_view reply);
// Token, number and address: the first three words of the reply, split at single spaces.
COOPERATIVE_SERVER_INFO parse_server_info(std::string_view reply);

}  // namespace qelt::server
