#pragma once
// The single running instance and the hand-over of a later start's project path to it.
//
// The first application process owns the shared memory "__qelt_is_running__" (8192 bytes) for
// its whole run; its existence marks the running instance, and its first bytes carry the path a
// later start hands over: UTF-16 units ended by a zero, at most 4095 before it. The running
// instance also listens on a Unix-domain socket in the runtime folder (readable by this user only,
// and peers of another user are refused). A later start sends one request line over it:
// "raise" brings a main window forward, "open" asks it to open the path in the shared memory.
// The answer, one line, comes once the request was handled, so the sender holds the mutex
// "MutexToProtectQELTCommunicationData" across write and handling, and a second sender waits for
// it at most 2000 ms.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>

#include "platform/file_descriptor.h"
#include "platform/shared_memory.h"

namespace qelt::app {

inline constexpr std::string_view INSTANCE_MEMORY_NAME = "__qelt_is_running__";
inline constexpr std::size_t INSTANCE_MEMORY_SIZE = 8192;
inline constexpr std::string_view HANDOVER_MUTEX_NAME = "MutexToProtectQELTCommunicationData";
inline constexpr std::size_t MAX_HANDED_PATH_UNITS = 4095;
inline constexpr std::chrono::milliseconds HANDOVER_MUTEX_WAIT{2000};

enum class HANDOVER_REQUEST { raise, open };

// The request line as sent, and read back; none for anything else.
std::string handover_request_line(HANDOVER_REQUEST request);
std::optional<HANDOVER_REQUEST> parse_handover_request(std::string_view line);

// Writes the path with its ending zero at the start of the block; false (block untouched) when
// it has 4096 units or more, or does not fit.
bool write_handed_path(std::span<std::uint8_t> block, std::u16string_view path);
// The path at the start of the block; none when its first unit is zero or no zero ends it within
// 4096 units.
std::optional<std::u16string> read_handed_path(std::span<const std::uint8_t> block);

// The socket the running instance listens on.
std::filesystem::path handover_socket_path();

// One received request. The sender waits until answer() was called (from any thread) or the
// object went away.
class CHandoverReply {
public:
    explicit CHandoverReply(platform::CFileDescriptor connection) : connection_(std::move(connection)) {}
    ~CHandoverReply() { answer(); }
    CHandoverReply(const CHandoverReply&) = delete;
    CHandoverReply& operator=(const CHandoverReply&) = delete;
    void answer();

private:
    platform::CFileDescriptor connection_;
};

using HANDOVER_HANDLER = std::function<void(HANDOVER_REQUEST, std::shared_ptr<CHandoverReply>)>;

// The running instance's side: the instance mark and the listening socket.
class CInstanceServer {
public:
    CInstanceServer() = default;
    ~CInstanceServer() { stop(); }
    CInstanceServer(const CInstanceServer&) = delete;
    CInstanceServer& operator=(const CInstanceServer&) = delete;

    // Creates the mark. True when this process is the first instance (also when the mark could
    // not be made at all: the program then runs without one); false when another instance runs.
    bool claim();
    bool is_second_start() const { return mark_.already_existed(); }
    // False when the mark could not be made: later starts then find no instance to hand over to.
    bool is_owner_of_mark() const { return mark_.is_owner(); }

    // Listens for requests on a thread of its own and calls the handler there for each one.
    // Returns an error text, empty on success.
    std::string start(HANDOVER_HANDLER handler);
    void stop();

    // The path last handed over; none when nothing was.
    std::optional<std::u16string> handed_path() const;

private:
    void serve();
    void serve_connection(platform::CFileDescriptor connection);

    platform::CSharedMemory mark_;
    platform::CFileDescriptor listener_;
    platform::CFileDescriptor wake_read_, wake_write_;
    std::filesystem::path socket_path_;
    HANDOVER_HANDLER handler_;
    std::thread thread_;
};

enum class HANDOVER_RESULT {
    no_instance,      // nobody answered: no running instance shows a window yet
    raised,           // the running window came forward; nothing was handed over
    handed_over,      // the path was handled by the running instance
    busy,             // another start held the mutex past the wait
    failed,           // the mark or the mutex could not be used
};

// A later start's side: brings the running instance forward and hands the command line's path
// to it (none for an empty line or one of 4096 characters or more).
HANDOVER_RESULT hand_over_command_line(std::string_view command_line,
                                       std::chrono::milliseconds mutex_wait = HANDOVER_MUTEX_WAIT);

}  // namespace qelt::app
