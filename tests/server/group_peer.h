#pragma once
// The stand-in group server for the client tests, with the member alice (user id 42), and a
// registry with time limits short enough for tests.

#include "server/group_records.h"
#include "server/group_registry.h"
#include "server/project_group_client.h"

#include "base/binary_io.h"
#include "platform/message_sink.h"
#include "online_service/http_server.h"
#include "testing/peer_process.h"

#include <any>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qelt::server {

inline constexpr const char* group_token = "0123456789";

inline std::unique_ptr<qelt::testing::CPeerProcess> start_group_peer(std::vector<std::string> switches = {},
                                                                    bool alice_is_member = true) {
    if (alice_is_member) switches.insert(switches.begin(), {"--member", "alice:42"});
    switches.insert(switches.begin(), {"--token", group_token});
    return std::make_unique<qelt::testing::CPeerProcess>("qelt_group_server", std::move(switches));
}

// Short enough that the failure cases end quickly; the connect limit leaves room for a peer that a
// busy machine schedules late (300 ms failed sound handshakes at a load of 26 on six processors).
inline GROUP_SERVER_TIMING short_group_timing() {
    GROUP_SERVER_TIMING timing;
    timing.connect_limit = std::chrono::milliseconds(2000);
    timing.ready_wait = std::chrono::milliseconds(3000);
    timing.request_wait = std::chrono::milliseconds(3000);
    timing.request_limit = std::chrono::milliseconds(200);
    timing.writer_idle = std::chrono::milliseconds(50);
    timing.keep_alive = std::chrono::milliseconds(100000);
    timing.watch_period = std::chrono::milliseconds(50);
    timing.silence_limit = std::chrono::milliseconds(100000);
    timing.sweep_period = std::chrono::milliseconds(20);
    timing.idle_sweeps = 3;
    return timing;
}

// A directory that hands out the test token and `address` for every server name, as alice, and
// counts how often it was asked.
struct TEST_DIRECTORY {
    std::string address{};
    std::string failure{};
    std::shared_ptr<std::atomic<int>> asked = std::make_shared<std::atomic<int>>(0);

    GROUP_SERVER_DIRECTORY directory() const {
        return {[address = address, failure = failure, asked = asked](std::string_view, COOPERATIVE_SERVER_INFO& info) {
                    ++*asked;
                    if (!failure.empty()) return failure;
                    info = {group_token, address, 7};
                    return std::string();
                },
                [] { return std::string("alice"); }};
    }
};

// Little-endian fields and u32-sized strings as the wire carries them.
inline std::string u16(std::uint16_t value) {
    std::string out;
    append_u16(out, value);
    return out;
}
inline std::string u32(std::uint32_t value) {
    std::string out;
    append_u32(out, value);
    return out;
}
inline std::string f64(double value) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return u32(static_cast<std::uint32_t>(bits)) + u32(static_cast<std::uint32_t>(bits >> 32));
}
// The language pair (English to Chinese) after every term-base and memory request line.
inline const std::string pair_bytes = u32(0x00020001);
inline std::string sized(std::string_view text) { return u32(static_cast<std::uint32_t>(text.size())) + std::string(text); }

inline std::string short_text(std::string_view text) {
    return u16(static_cast<std::uint16_t>(text.size())) + std::string(text);
}

// Records and key lists as replies carry them.
inline std::string term_wire(const REMOTE_TERM_RECORD& r) {
    return u32(r.id) + u32(r.version) + u32(r.creator) + u16(r.flags) + u16(r.part_of_speech) + short_text(r.source) +
           short_text(r.target) + short_text(r.note);
}
inline std::string tm_body(const REMOTE_TM_RECORD& r) {
    return u32(r.flags) + short_text(r.source) + short_text(r.target) + short_text(r.note);
}
inline std::string tm_wire(const REMOTE_TM_RECORD& r) { return u32(r.id) + u32(r.version) + tm_body(r); }
inline std::string keys_wire(const std::vector<REMOTE_RECORD_KEY>& keys) {
    std::string out = u32(static_cast<std::uint32_t>(keys.size()));
    for (const auto& [id, version] : keys) out += u32(id) + u32(version);
    return out;
}

// The group memory's exact search for a sentence, as pre-translation sends it.
inline std::string group_memory_search_request(std::string_view sentence) {
    return "search_tm_database\n" + pair_bytes + std::string(2, '\1') + std::string(sentence);
}

// A memory search's reply: stamp 1 and a hit of version 1 for each record id.
inline std::string exact_hits(const std::vector<std::uint32_t>& ids) {
    std::string reply = u32(1) + u32(static_cast<std::uint32_t>(ids.size()));
    for (const std::uint32_t id : ids) reply += std::string(8, '\0') + u32(id) + u32(1);
    return reply;
}

// Bytes as the peer prints them.
inline std::string escaped(std::string_view bytes) { return qelt::peers::escape_bytes(bytes); }

// A --script switch pair for the peer.
inline std::vector<std::string> script(std::string_view request, std::string_view reply) {
    // "=" escaped too, so that it cannot be taken for the separator.
    const auto value = [](std::string_view bytes) {
        std::string text;
        for (const char c : escaped(bytes)) text += c == '=' ? std::string("\\x3d") : std::string(1, c);
        return text;
    };
    return {"--script", value(request) + "=" + value(reply)};
}

// A peer with the scripts, on which `group_name` is group 9 and attaching to it (English to
// Chinese) gives the stamp 12345.
inline std::unique_ptr<qelt::testing::CPeerProcess> start_attachable_peer(std::string_view group_name,
                                                                         std::vector<std::vector<std::string>> scripts) {
    scripts.push_back(script("get_group_info #" + std::string(group_name),
                             u32(9) + sized(group_name) + u16(GROUP_LEADER) + sized("")));
    scripts.push_back(script("attach_group 9 131073", "12345"));
    std::vector<std::string> switches;
    for (const auto& pair : scripts) switches.insert(switches.end(), pair.begin(), pair.end());
    return start_group_peer(std::move(switches));
}

inline std::string peer_address(const qelt::testing::CPeerProcess& peer) {
    return "127.0.0.1:" + std::to_string(peer.port());
}

// A project's group client for group 9 of a scripted peer (see start_attachable_peer), bound as a
// project that allows unconfirmed terms. Members go in the reverse order of their making.
struct ATTACHABLE_GROUP {
    TEST_DIRECTORY directory;
    std::unique_ptr<qelt::testing::CPeerProcess> peer;
    std::unique_ptr<CCorperativeServerRegistry> registry;
    std::unique_ptr<CProjectGroupClient> client;

    // Starts the peer with the scripts and makes the client, not yet attached.
    void start(std::vector<std::vector<std::string>> scripts) {
        peer = start_attachable_peer("组", std::move(scripts));
        directory.address = peer_address(*peer);
        registry = std::make_unique<CCorperativeServerRegistry>(directory.directory(), short_group_timing());
        client = std::make_unique<CProjectGroupClient>(*registry, [] {
            return GROUP_BINDING{"team", "", "组", 1, 2, 0x1000};
        });
    }
};

// A client of group 9 (English to Chinese, unconfirmed terms and records allowed) signed in as
// the account on the peer at `address`.
struct MEMBER_CLIENT {
    std::unique_ptr<CCorperativeServerRegistry> registry;
    std::unique_ptr<CProjectGroupClient> client;

    MEMBER_CLIENT(const std::string& address, std::string account,
                  GROUP_SERVER_TIMING timing = short_group_timing()) {
        GROUP_SERVER_DIRECTORY directory{[address](std::string_view, COOPERATIVE_SERVER_INFO& info) {
                                             info = {group_token, address, 7};
                                             return std::string();
                                         },
                                         [account] { return account; }};
        registry = std::make_unique<CCorperativeServerRegistry>(std::move(directory), timing);
        client = std::make_unique<CProjectGroupClient>(*registry, [] {
            return GROUP_BINDING{"team", "", "组", 1, 2, 0x3000};
        });
    }
};

// How many requests with the text the peer received (bytes outside printable ASCII as the peer
// prints them: "\\x0a" for a line end).
inline std::size_t received_requests(const qelt::testing::CPeerProcess& peer, std::string_view text) {
    std::size_t count = 0;
    for (const std::string& line : peer.lines_after("recv"))
        if (line.starts_with("body ") && line.find(text) != std::string::npos) ++count;
    return count;
}

// Takes messages until one with `message` arrives; the others taken before it are kept.
inline std::optional<platform::POSTED_MESSAGE> take_until(platform::CMessageQueue& queue, unsigned message,
                                                          std::vector<platform::POSTED_MESSAGE>& before) {
    while (auto posted = queue.take(std::chrono::seconds(10))) {
        if (posted->message == message) return posted;
        before.push_back(*posted);
    }
    return std::nullopt;
}

inline std::uint32_t job_id(const platform::POSTED_MESSAGE& posted) {
    return std::any_cast<std::uint32_t>(posted.payload);
}

}  // namespace qelt::server
