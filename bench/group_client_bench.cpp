// Group-server round trips against the stand-in server on 127.0.0.1, from one thread and from
// several with requests in flight, beside a minimal blocking client that writes and reads the
// same frames over a plain socket; and the term cache's inserts and finds.
//
// Over the loopback a round trip costs nothing but processor time, and the 8-thread cases share
// the machine's processors with the server and the I/O thread, so their figure is bound by the
// machine as much as by the client: the blocking client on 8 connections of its own is measured
// beside it as that ceiling. The same round trips over a link with a network's latency show
// whether requests in flight overlap.
#include "server/group_caches.h"
#include "server/group_registry.h"

#include "testing/peer_process.h"

#include <benchmark/benchmark.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>

#include <algorithm>
#include <array>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace qelt::server;
using clock_type = std::chrono::steady_clock;

constexpr const char* token = "0123456789";
const std::string ping = "get_last_dict_updated\n";
// The server never answers this one, so requests of it stay pending.
const std::string unanswered = "unanswered\n";

qelt::testing::CPeerProcess& peer() {
    static qelt::testing::CPeerProcess process("qelt_group_server",
                                               {"--token", token, "--member", "alice:42", "--ignore", unanswered, "--quiet"});
    return process;
}

// Answers each request a millisecond late, as a server across a network would.
qelt::testing::CPeerProcess& distant_peer() {
    static qelt::testing::CPeerProcess process("qelt_group_server",
                                               {"--token", token, "--member", "alice:42", "--delay-ms", "1", "--quiet"});
    return process;
}

GROUP_SERVER_DIRECTORY peer_directory(qelt::testing::CPeerProcess& (*server)() = peer) {
    return {[server](std::string_view, COOPERATIVE_SERVER_INFO& info) {
                info = {token, "127.0.0.1:" + std::to_string(server().port()), 0};
                return std::string();
            },
            [] { return std::string("alice"); }};
}

std::shared_ptr<CCorperativeServerConnection> shared_connection() {
    static CCorperativeServerRegistry registry(peer_directory());
    static const auto connection = registry.get_group_server_connection("team", "").connection;
    return connection;
}

// Median and 99th percentile of the round trips, in microseconds.
void report_latencies(benchmark::State& state, std::vector<double>& microseconds) {
    if (microseconds.empty()) return;
    std::sort(microseconds.begin(), microseconds.end());
    // Each thread reports its own; the figure is their mean, not their sum.
    state.counters["p50_us"] = benchmark::Counter(microseconds[microseconds.size() / 2], benchmark::Counter::kAvgThreads);
    state.counters["p99_us"] =
        benchmark::Counter(microseconds[microseconds.size() * 99 / 100], benchmark::Counter::kAvgThreads);
    state.SetItemsProcessed(state.iterations());
}

void measure_round_trips(benchmark::State& state, CCorperativeServerConnection* connection) {
    if (!connection) {
        state.SkipWithError("no connection to the test server");
        return;
    }
    std::vector<double> microseconds;
    std::string reply;
    for (auto _ : state) {
        const auto start = clock_type::now();
        if (!connection->call(0, ping, reply).empty()) state.SkipWithError("request failed");
        microseconds.push_back(std::chrono::duration<double, std::micro>(clock_type::now() - start).count());
    }
    report_latencies(state, microseconds);
}

void BM_GroupRoundTrip(benchmark::State& state) { measure_round_trips(state, shared_connection().get()); }
BENCHMARK(BM_GroupRoundTrip)->Threads(1)->Threads(8)->UseRealTime();

void BM_GroupRoundTripOverNetworkLatency(benchmark::State& state) {
    static CCorperativeServerRegistry registry(peer_directory(distant_peer));
    static const auto connection = registry.get_group_server_connection("team", "").connection;
    measure_round_trips(state, connection.get());
}
BENCHMARK(BM_GroupRoundTripOverNetworkLatency)->Threads(1)->Threads(8)->UseRealTime();

// The same round trips while 1,000 requests wait for replies that never come: a reply is matched
// among them. Their connection keeps pending requests for the whole run.
void BM_GroupRoundTripWith1000Pending(benchmark::State& state) {
    GROUP_SERVER_TIMING patient;
    patient.request_limit = std::chrono::minutes(10);
    static CCorperativeServerRegistry registry(peer_directory(), patient);
    static const auto connection = registry.get_group_server_connection("patient", "").connection;
    static const auto pending = [] {
        std::vector<std::shared_ptr<CCorperativeServerRequest>> requests;
        for (int i = 0; connection && i < 1000; ++i) {
            requests.push_back(std::make_shared<CCorperativeServerRequest>(unanswered));
            connection->send_request(0, requests.back(), true);
        }
        return requests;
    }();
    measure_round_trips(state, connection.get());
    if (connection) state.counters["pending"] = static_cast<double>(connection->pending_count());
}
BENCHMARK(BM_GroupRoundTripWith1000Pending)->UseRealTime();

// The reference: one blocking socket per thread, the same handshake and frames, no threads of its own.
void BM_BlockingRoundTrip(benchmark::State& state) {
    namespace asio = boost::asio;
    asio::io_context io;
    asio::ip::tcp::socket socket(io);
    socket.connect({asio::ip::make_address("127.0.0.1"), peer().port()});
    socket.set_option(asio::ip::tcp::no_delay(true));
    const GROUP_KEY key = derive_group_key(token);
    asio::write(socket, asio::buffer(group_handshake_message("alice", "team", key)));
    std::array<char, 4> length_bytes{};
    asio::read(socket, asio::buffer(length_bytes));
    std::uint32_t length = 0;
    qelt::BINARY_READER(std::string_view(length_bytes.data(), 4)).read_u32(length);
    std::string body(length, '\0');
    asio::read(socket, asio::buffer(body));
    std::vector<double> microseconds;
    std::uint32_t sequence = 0;
    for (auto _ : state) {
        const auto start = clock_type::now();
        asio::write(socket, asio::buffer(group_request_frame(0, ++sequence, ping)));
        asio::read(socket, asio::buffer(length_bytes));
        qelt::BINARY_READER(std::string_view(length_bytes.data(), 4)).read_u32(length);
        body.resize(length);
        asio::read(socket, asio::buffer(body));
        microseconds.push_back(std::chrono::duration<double, std::micro>(clock_type::now() - start).count());
    }
    report_latencies(state, microseconds);
}
BENCHMARK(BM_BlockingRoundTrip)->Threads(1)->Threads(8)->UseRealTime();

REMOTE_TERM_RECORD term(std::uint32_t id) { return {id, 1, 0, 0, 0, "source " + std::to_string(id), "target", ""}; }

void BM_TermCacheInsert100000(benchmark::State& state) {
    std::vector<REMOTE_TERM_RECORD> terms;
    for (std::uint32_t id = 0; id < 100000; ++id) terms.push_back(term(id * 2654435761u));
    for (auto _ : state) {
        CRemoteDictionayDatabase cache;
        for (const REMOTE_TERM_RECORD& record : terms) cache.insert(record);
        benchmark::DoNotOptimize(cache.size());
    }
}
BENCHMARK(BM_TermCacheInsert100000)->Unit(benchmark::kMillisecond);

void BM_TermCacheFind(benchmark::State& state) {
    CRemoteDictionayDatabase cache;
    for (std::uint32_t id = 0; id < 100000; ++id) cache.insert(term(id));
    std::uint32_t id = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(cache.find_record(id));
        id = (id + 7919) % 100000;
    }
}
BENCHMARK(BM_TermCacheFind);

}  // namespace
