// qelt_group_server: the stand-in group server. It listens on 127.0.0.1 and prints
// "port <n> group", then what it receives (see group_server.h).
//
// Switches (byte values accept \n, \r, \t, \\ and \xHH):
//   --port N                  a fixed port instead of a free one
//   --token TEXT              the server token the handshake key comes from
//   --member NAME:ID[:ROLE]   an account that may attach, with its user id and its role in every
//                             group of the store: 1 administrator, 2 group leader, 3 reviewer,
//                             4 translator (the default) (repeatable)
//   --signed-out NAME         an account told it is not signed in (repeatable)
//   --server-word N           the first word of the accepting reply
//   --script REQUEST=REPLY    a request body and its reply body (repeatable: the replies of one
//                             request are given in turn, the last for good); others are echoed
//   --store                   answers requests without a script from an in-memory store
//   --group ID:NAME           a group of the store (repeatable); every member belongs to it
//   --common NAME             a common term base and memory of the store (repeatable)
//   --ignore REQUEST          a request body never answered (repeatable)
//   --silent-handshake, --handshake-reply BYTES, --handshake-length N
//   --wrong-context, --mute, --answer-first N, --delay-ms N, --unsolicited, --reply-size N, --keep-alive-ms N,
//   --hold N, --close-after K
//   --quiet                   prints only its port (for benchmarks)

#include "group_server/group_server.h"

#include "online_service/http_server.h"

#include <boost/asio/io_context.hpp>

#include <iostream>
#include <string>
#include <string_view>

namespace {

using namespace qelt::peers;

int usage(std::string_view problem) {
    std::cerr << "qelt_group_server: " << problem << '\n';
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    GROUP_SERVER_OPTIONS options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view name = argv[i];
        const auto raw_value = [&]() -> std::string {
            if (i + 1 >= argc) throw std::invalid_argument(std::string(name) + " needs a value");
            return argv[++i];
        };
        const auto value = [&] { return unescape_bytes(raw_value()); };
        const auto number = [&] { return std::stoul(value()); };
        try {
            if (name == "--port") options.port = static_cast<std::uint16_t>(number());
            else if (name == "--token") options.token = value();
            else if (name == "--member") {
                const auto [account, rest] = split_pair(value(), ':');
                const auto colon = rest.find(':');
                const auto id = static_cast<std::uint32_t>(std::stoul(rest.substr(0, colon)));
                options.members[account] = id;
                if (colon != std::string::npos) options.roles[id] = static_cast<std::uint16_t>(std::stoul(rest.substr(colon + 1)));
            } else if (name == "--signed-out") options.signed_out.insert(value());
            else if (name == "--server-word") options.server_word = static_cast<std::uint32_t>(number());
            else if (name == "--script") {
                // Split before unescaping, so "\x3d" in either side is a byte, not the separator.
                const auto [request, reply] = split_pair(raw_value(), '=');
                options.scripts[unescape_bytes(request)].push_back(unescape_bytes(reply));
            }
            else if (name == "--store") options.store = true;
            else if (name == "--common") options.common.push_back(value());
            else if (name == "--ignore") options.ignored.insert(value());
            else if (name == "--group") {
                const auto [id, group] = split_pair(value(), ':');
                options.groups[static_cast<std::uint32_t>(std::stoul(id))] = group;
            }
            else if (name == "--silent-handshake") options.silent_handshake = true;
            else if (name == "--handshake-reply") options.handshake_reply = value();
            else if (name == "--handshake-length") options.handshake_length = static_cast<std::uint32_t>(number());
            else if (name == "--wrong-context") options.wrong_context = true;
            else if (name == "--mute") options.mute = true;
            else if (name == "--answer-first") options.answer_first = static_cast<int>(number());
            else if (name == "--delay-ms") options.delay = std::chrono::milliseconds(number());
            else if (name == "--unsolicited") options.unsolicited = true;
            else if (name == "--reply-size") options.reply_size = static_cast<std::uint32_t>(number());
            else if (name == "--keep-alive-ms") options.keep_alive = std::chrono::milliseconds(number());
            else if (name == "--hold") options.hold = static_cast<int>(number());
            else if (name == "--close-after") options.close_after = static_cast<int>(number());
            else if (name == "--quiet") options.quiet = true;
            else return usage("unknown switch " + std::string(name));
        } catch (const std::exception& error) {
            return usage(error.what());
        }
    }
    try {
        boost::asio::io_context io_context;
        CGroupServer server(io_context, options);
        std::cout << "port " << server.port() << " group" << std::endl;
        io_context.run();
    } catch (const std::exception& error) {
        std::cerr << "qelt_group_server: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
