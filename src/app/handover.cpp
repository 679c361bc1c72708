/*
 * Lets a second start of the program pass its project to the instance already running. The running
 * side calls claim and then start, whose thread accepts connections on a local socket and gives
 * each valid request to the handler. The second start calls hand_over_command_line, which sends
 * "raise", writes the path into shared memory under a named mutex and then sends "open". The path
 * itself does not cross the socket: the running side reads it from the shared block with
 * handed_path.
 */
#include "app/handover.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "app/start_command.h"
#include "platform/folders.h"
#include "platform/named_mutex.h"
#include "textcore/utf8.h"

namespace qelt::app {

namespace {

constexpr std::string_view RAISE_LINE = "raise\n";
constexpr std::string_view OPEN_LINE = "open\n";
constexpr std::string_view ANSWER_LINE = "done\n";
constexpr std::size_t MAX_REQUEST_BYTES = 16;
// A peer that connects and says nothing is dropped after this long, so it blocks nobody.
constexpr int REQUEST_READ_LIMIT_MS = 2000;

// Fails for an empty path and for one that leaves no room for the closing zero byte, which memset
// has already put in place.
bool fill_address(const std::filesystem::path& path, sockaddr_un& address) {
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    const std::string text = path.string();
    if (text.empty() || text.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, text.data(), text.size());
    return true;
}

// send may take only part of the bytes, so the rest goes out in further rounds. MSG_NOSIGNAL turns
// a closed peer into an error return instead of a SIGPIPE, which by default ends the process.
bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// Reads one line of at most `limit` bytes; waits at most timeout_ms (-1: as long as it takes).
std::optional<std::string> read_line(int fd, std::size_t limit, int timeout_ms) {
    std::string line;
    while (line.size() < limit) {
        pollfd entry{fd, POLLIN, 0};
        const int ready = ::poll(&entry, 1, timeout_ms);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return std::nullopt;
        char byte = 0;
        const ssize_t got = ::recv(fd, &byte, 1, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return std::nullopt;
        line += byte;
        if (byte == '\n') return line;
    }
    return std::nullopt;
}

bool peer_is_this_user(int fd) {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 && credentials.uid == ::geteuid();
}

platform::CFileDescriptor connect_to_instance() {
    sockaddr_un address{};
    if (!fill_address(handover_socket_path(), address)) return {};
    platform::CFileDescriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd.is_open()) return {};
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return {};
    return fd;
}

// Sends the request and waits until the running instance has handled it.
bool send_request(HANDOVER_REQUEST request) {
    platform::CFileDescriptor fd = connect_to_instance();
    if (!fd.is_open() || !write_all(fd.get(), handover_request_line(request))) return false;
    // Waits without a time limit, but an instance that closes the connection unanswered ends the
    // wait: recv returns 0, read_line gives nothing and the request counts as failed.
    const std::optional<std::string> answer = read_line(fd.get(), ANSWER_LINE.size(), -1);
    return answer && *answer == ANSWER_LINE;
}

}  // namespace

std::string handover_request_line(HANDOVER_REQUEST request) {
    return std::string(request == HANDOVER_REQUEST::open ? OPEN_LINE : RAISE_LINE);
}

std::optional<HANDOVER_REQUEST> parse_handover_request(std::string_view line) {
    if (line == RAISE_LINE) return HANDOVER_REQUEST::raise;
    if (line == OPEN_LINE) return HANDOVER_REQUEST::open;
    return std::nullopt;
}

bool write_handed_path(std::span<std::uint8_t> block, std::u16string_view path) {
    // A path of 3 units needs (3 + 1) * 2 = 8 bytes with its terminator, so a block of 7 is
    // refused before anything is written.
    if (path.size() > MAX_HANDED_PATH_UNITS || (path.size() + 1) * 2 > block.size()) return false;
    // Runs one step past the path to write the terminator. Each unit is stored low byte first, so
    // u'A' (0x41) becomes the bytes 41 00 whatever the machine's byte order.
    for (std::size_t i = 0; i <= path.size(); ++i) {
        const char16_t unit = i < path.size() ? path[i] : u'\0';
        block[2 * i] = static_cast<std::uint8_t>(unit & 0xFF);
        block[2 * i + 1] = static_cast<std::uint8_t>(unit >> 8);
    }
    return true;
}

std::optional<std::u16string> read_handed_path(std::span<const std::uint8_t> block) {
    std::u16string path;
    // Bounds the scan by the block as well as by the longest path plus its terminator. A block
    // without a zero unit in that range gives nothing, as does an empty path.
    const std::size_t units = std::min(block.size() / 2, MAX_HANDED_PATH_UNITS + 1);
    for (std::size_t i = 0; i < units; ++i) {
        const char16_t unit = static_cast<char16_t>(block[2 * i] | (block[2 * i + 1] << 8));
        if (unit == u'\0') {
            if (path.empty()) return std::nullopt;
            return path;
        }
        path += unit;
    }
    return std::nullopt;
}

std::filesystem::path handover_socket_path() {
    const std::filesystem::path folder = platform::runtime_folder();
    if (folder.empty()) return {};
    return folder / (platform::shared_name_prefix() + "handover.sock");
}

void CHandoverReply::answer() {
    if (!connection_.is_open()) return;
    write_all(connection_.get(), ANSWER_LINE);
    connection_.reset();
}

bool CInstanceServer::claim() {
    // create returns an error text, empty on success. A mark that could not be made counts as
    // claimed; only one that existed already gives false.
    if (!mark_.create(INSTANCE_MEMORY_NAME, INSTANCE_MEMORY_SIZE).empty()) return true;
    return !mark_.already_existed();
}

std::optional<std::u16string> CInstanceServer::handed_path() const {
    if (!mark_.is_owner()) return std::nullopt;
    return read_handed_path({mark_.data(), mark_.size()});
}

std::string CInstanceServer::start(HANDOVER_HANDLER handler) {
    stop();
    if (!mark_.is_owner()) return "没有单实例标记，无法接收其他启动传来的项目。";
    socket_path_ = handover_socket_path();
    sockaddr_un address{};
    if (!fill_address(socket_path_, address)) return "单实例通信的套接字路径过长：" + socket_path_.string();
    if (std::string error = platform::create_private_folder(socket_path_.parent_path()); !error.empty())
        return error;
    platform::CFileDescriptor listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!listener.is_open()) return platform::describe_failure("无法建立单实例通信的套接字", socket_path_, errno);
    // The mark is ours, so a socket file left here belongs to an instance that has ended.
    ::unlink(socket_path_.c_str());
    // The socket file gets its permissions at bind, so the mask limits it to the owner. umask
    // applies to the whole process and is put back at once.
    const mode_t previous_mask = ::umask(0077);
    const int bound = ::bind(listener.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
    ::umask(previous_mask);
    if (bound != 0 || ::listen(listener.get(), 8) != 0)
        return platform::describe_failure("无法建立单实例通信的套接字", socket_path_, errno);
    int wake[2];
    if (::pipe2(wake, O_CLOEXEC) != 0) return platform::describe_failure("无法建立单实例通信的管道", socket_path_, errno);
    wake_read_.reset(wake[0]);
    wake_write_.reset(wake[1]);
    listener_ = std::move(listener);
    handler_ = std::move(handler);
    // Started last: serve reads listener_, wake_read_ and handler_ without a lock, so they must be
    // set before.
    thread_ = std::thread([this] { serve(); });
    return {};
}

// The byte in the pipe wakes the poll in serve, and the thread must have ended before the
// descriptors it polls are closed. Not to be called from the handler: that runs on thread_, which
// would then join itself.
void CInstanceServer::stop() {
    if (!thread_.joinable()) return;
    const char byte = 1;
    [[maybe_unused]] const ssize_t ignored = ::write(wake_write_.get(), &byte, 1);
    thread_.join();
    listener_.reset();
    wake_read_.reset();
    wake_write_.reset();
    ::unlink(socket_path_.c_str());
}

void CInstanceServer::serve() {
    for (;;) {
        pollfd entries[2] = {{listener_.get(), POLLIN, 0}, {wake_read_.get(), POLLIN, 0}};
        const int ready = ::poll(entries, 2, -1);
        if (ready < 0 && errno == EINTR) continue;
        // A wake-up ends the loop before a waiting connection is accepted.
        if (ready < 0 || entries[1].revents != 0) return;
        platform::CFileDescriptor connection(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
        if (connection.is_open()) serve_connection(std::move(connection));
    }
}

void CInstanceServer::serve_connection(platform::CFileDescriptor connection) {
    if (!peer_is_this_user(connection.get())) return;
    const std::optional<std::string> line = read_line(connection.get(), MAX_REQUEST_BYTES, REQUEST_READ_LIMIT_MS);
    if (!line) return;
    const std::optional<HANDOVER_REQUEST> request = parse_handover_request(*line);
    if (!request) return;
    // The reply takes over the connection, so the handler may answer later while serve goes on to
    // the next peer.
    handler_(*request, std::make_shared<CHandoverReply>(std::move(connection)));
}

HANDOVER_RESULT hand_over_command_line(std::string_view command_line, std::chrono::milliseconds mutex_wait) {
    // This request doubles as the test for a running instance: a missing socket and a lost answer
    // both give no_instance.
    if (!send_request(HANDOVER_REQUEST::raise)) return HANDOVER_RESULT::no_instance;
    const std::u16string line = utf8_to_wide_replacing(command_line);
    if (line.empty() || line.size() > MAX_HANDED_PATH_UNITS) return HANDOVER_RESULT::raised;

    platform::CNamedMutex mutex;
    if (!mutex.open(HANDOVER_MUTEX_NAME).empty()) return HANDOVER_RESULT::failed;
    // The mutex stays held until the "open" request has been answered or has failed, since another
    // start could otherwise overwrite the path in the block.
    if (!mutex.wait(mutex_wait)) return HANDOVER_RESULT::busy;
    platform::CSharedMemory mark;
    if (!mark.open(INSTANCE_MEMORY_NAME, INSTANCE_MEMORY_SIZE).empty()) {
        mutex.release();
        return HANDOVER_RESULT::failed;
    }
    const bool written = write_handed_path({mark.data(), mark.size()}, utf8_to_wide_replacing(handed_path(command_line)));
    const bool handled = written && send_request(HANDOVER_REQUEST::open);
    mark.close();
    mutex.release();
    // The first request has already raised the instance, so a path that does not fit still counts
    // as raised.
    if (!written) return HANDOVER_RESULT::raised;
    return handled ? HANDOVER_RESULT::handed_over : HANDOVER_RESULT::failed;
}

}  // namespace qelt::app
