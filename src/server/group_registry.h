#pragma once
// The process's group-server connections: at most one per server name, shared by every project
// bound to that server, made on first use and dropped by a sweep once nothing has used them for
// a while. The start-up list builds one registry and installs it.

#include "server/account_commands.h"
#include "server/group_connection.h"

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace qelt::server {

inline constexpr std::string_view group_address_unknown_text = "协同服务器地址未知。";

// Where the registry learns what it needs of the account server and the settings.
struct GROUP_SERVER_DIRECTORY {
    // The token, number and address of a group server; empty, or the failure text.
    std::function<std::string(std::string_view server_name, COOPERATIVE_SERVER_INFO& info)> server_info;
    // The account name the handshake announces.
    std::function<std::string()> account_name;
};

struct GROUP_CONNECTION_RESULT {
    std::shared_ptr<CCorperativeServerConnection> connection;  // null on failure
    std::string error;                                         // empty on success
};

class CCorperativeServerRegistry {
public:
    explicit CCorperativeServerRegistry(GROUP_SERVER_DIRECTORY directory, GROUP_SERVER_TIMING timing = {});
    // Ends the sweep and drops the registry's references; connections still held elsewhere live on.
    ~CCorperativeServerRegistry();
    CCorperativeServerRegistry(const CCorperativeServerRegistry&) = delete;
    CCorperativeServerRegistry& operator=(const CCorperativeServerRegistry&) = delete;

    // The connection to `server_name`, made when there is none: asks the account server for the
    // server's token and address (`address_override`, when not empty, replaces the address but
    // the token is still needed) and waits for the handshake. Blocks for the attempt: call it off
    // the window thread.
    GROUP_CONNECTION_RESULT get_group_server_connection(std::string_view server_name,
                                                        std::string_view address_override);
    std::size_t connection_count() const;
    const GROUP_SERVER_TIMING& timing() const { return timing_; }

    struct ENTRIES;

private:
    void sweep(std::stop_token stop);

    const GROUP_SERVER_DIRECTORY directory_;
    const GROUP_SERVER_TIMING timing_;
    std::shared_ptr<ENTRIES> entries_;
    std::mutex sweep_lock_;
    std::condition_variable_any sweep_signal_;
    std::jthread sweep_thread_;
};

// The registry of the running process; null before the start-up list built it and after.
CCorperativeServerRegistry* group_server_registry();
void install_group_server_registry(CCorperativeServerRegistry* registry);

}  // namespace qelt::server
