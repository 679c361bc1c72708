// qelt_account_server: the stand-in account server and configuration host.
//
// It listens on 127.0.0.1 and prints "port <n> account", "port <n> http" and, with a
// certificate, "port <n> https". The web ports serve "/qelt_server_cfg.txt" and
// "/qelt_version.txt". Every line the account port receives is printed as "recv <escaped>",
// every web request as "http <method> <target>".
//
// Switches (byte values accept \n, \r, \t, \\ and \xHH):
//   --local                     run for the program on this machine: the configuration names this
//                               server, one account (--account, or "local" with a fresh password,
//                               printed as "account <name> <password>")
//   --port N, --http-port N, --https-port N     fixed ports instead of free ones
//   --account NAME:PASSWORD     an account (repeatable)
//   --challenge TEXT            the challenge line instead of a random one
//   --refusal TEXT              the result line of a refused sign-in
//   --reply COMMAND=TEXT        a text line for a command line (repeatable)
//   --framed COMMAND=BODY       a framed, deflated body for a command line (repeatable)
//   --raw-framed COMMAND=BYTES  a framed body sent as it is (repeatable)
//   --framed-file COMMAND=PATH  a framed, deflated body read from a file (repeatable)
//   --server-list TEXT          the reply of "get_server_list"
//   --cfg-status N --cfg-body TEXT --version-status N --version-body TEXT --http-delay-ms N
//   --tls-cert FILE --tls-key FILE
//   --mute-login, --mute-commands, --delay-ms N (before each command's reply), --segments N, --segment-pause-ms N, --bad-check,
//   --close-in-body, --long-line, --long-challenge, --long-result, --close-after K

#include "account_server/account_server.h"

#include "online_service/http_server.h"

#include <boost/asio/io_context.hpp>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <iostream>
#include <optional>
#include <random>
#include <string>
#include <string_view>

namespace {

using namespace qelt::peers;

struct WEB_OPTIONS {
    std::uint16_t http_port = 0;
    std::uint16_t https_port = 0;
    HTTP_REPLY config{200, "", "text/plain; charset=utf-8", {}, {}};
    HTTP_REPLY version{200, "20250502\n", "text/plain; charset=utf-8", {}, {}};
    std::chrono::milliseconds delay{0};
    std::optional<TLS_FILES> tls;
    bool config_names_this_server = false;
};

std::string fresh_password() {
    static constexpr char letters[] = "abcdefghijkmnpqrstuvwxyz23456789";
    std::random_device random;
    std::string password;
    for (int i = 0; i < 16; ++i) password += letters[random() % (sizeof letters - 1)];
    return password;
}

// A command and the content of the file its body is read from.
std::pair<std::string, std::string> read_body_file(const std::pair<std::string, std::string>& command_and_path) {
    std::ifstream file(command_and_path.second, std::ios::binary);
    if (!file) throw std::invalid_argument("cannot read " + command_and_path.second);
    return {command_and_path.first, std::string(std::istreambuf_iterator<char>(file), {})};
}

int usage(std::string_view problem) {
    std::cerr << "qelt_account_server: " << problem << '\n';
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    ACCOUNT_SERVER_OPTIONS account;
    WEB_OPTIONS web;
    bool local = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view name = argv[i];
        const auto value = [&]() -> std::string {
            if (i + 1 >= argc) throw std::invalid_argument(std::string(name) + " needs a value");
            return unescape_bytes(argv[++i]);
        };
        const auto number = [&] { return std::stoi(value()); };
        try {
            if (name == "--local") local = true;
            else if (name == "--port") account.port = static_cast<std::uint16_t>(number());
            else if (name == "--http-port") web.http_port = static_cast<std::uint16_t>(number());
            else if (name == "--https-port") web.https_port = static_cast<std::uint16_t>(number());
            else if (name == "--account") account.accounts.insert(split_pair(value(), ':'));
            else if (name == "--challenge") account.challenge = value();
            else if (name == "--refusal") account.refusal = value();
            else if (name == "--reply") account.replies.insert(split_pair(value(), '='));
            else if (name == "--framed") account.framed.insert(split_pair(value(), '='));
            else if (name == "--raw-framed") account.raw_framed.insert(split_pair(value(), '='));
            else if (name == "--framed-file") account.framed.insert(read_body_file(split_pair(value(), '=')));
            else if (name == "--server-list") account.server_list = value();
            else if (name == "--cfg-status") web.config.status = static_cast<unsigned>(number());
            else if (name == "--cfg-body") web.config.body = value();
            else if (name == "--version-status") web.version.status = static_cast<unsigned>(number());
            else if (name == "--version-body") web.version.body = value();
            else if (name == "--http-delay-ms") web.delay = std::chrono::milliseconds(number());
            else if (name == "--tls-cert") web.tls.emplace().certificate_chain = value();
            else if (name == "--tls-key") web.tls.value().private_key = value();
            else if (name == "--mute-login") account.mute_login = true;
            else if (name == "--mute-commands") account.mute_commands = true;
            else if (name == "--delay-ms") account.delay = std::chrono::milliseconds(number());
            else if (name == "--segments") account.segments = number();
            else if (name == "--segment-pause-ms") account.segment_pause = std::chrono::milliseconds(number());
            else if (name == "--bad-check") account.bad_check = true;
            else if (name == "--close-in-body") account.close_in_body = true;
            else if (name == "--long-line") account.long_line = true;
            else if (name == "--long-challenge") account.long_challenge = true;
            else if (name == "--long-result") account.long_result = true;
            else if (name == "--close-after") account.close_after = number();
            else return usage("unknown switch " + std::string(name));
        } catch (const std::exception& error) {
            return usage(error.what());
        }
    }
    if (local && account.accounts.empty()) {
        const std::string password = fresh_password();
        account.accounts.emplace("local", password);
        std::cout << "account local " << password << std::endl;
    } else if (local) {
        std::cout << "account " << account.accounts.begin()->first << std::endl;
    }
    web.config_names_this_server = local;

    try {
        boost::asio::io_context io_context;
        CAccountServer server(io_context, account);
        if (web.config_names_this_server) web.config.body = "127.0.0.1:" + std::to_string(server.port()) + "\n";
        const HTTP_HANDLER handler = [&web](const HTTP_REQUEST& request) {
            std::cout << "http " << request.method << ' ' << escape_bytes(request.target) << std::endl;
            HTTP_REPLY reply{404, "Not Found\n", "text/plain; charset=utf-8", {}, {}};
            if (request.target == "/qelt_server_cfg.txt") reply = web.config;
            if (request.target == "/qelt_version.txt") reply = web.version;
            reply.delay = web.delay;
            return reply;
        };
        CHttpServer http(io_context, web.http_port, handler);
        std::optional<CHttpServer> https;
        if (web.tls) https.emplace(io_context, web.https_port, handler, &*web.tls);
        std::cout << "port " << server.port() << " account" << std::endl;
        std::cout << "port " << http.port() << " http" << std::endl;
        if (https) std::cout << "port " << https->port() << " https" << std::endl;
        io_context.run();
    } catch (const std::exception& error) {
        std::cerr << "qelt_account_server: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
