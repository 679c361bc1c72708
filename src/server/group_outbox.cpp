/*
 * Lets one thread at a time write to the socket, with writer_ saying who it is. The lock guards
 * the state and the queue but is released during the system call, so other threads can queue
 * frames meanwhile. A caller goes on until the queue is empty or the socket takes less than
 * offered; then the role passes to the I/O thread, which keeps it until it finds the queue empty.
 */
#include "server/group_outbox.h"

#include <sys/socket.h>
#include <sys/uio.h>

#include <array>
#include <cerrno>

namespace qelt::server {

namespace {

// Writes what the socket takes now, in one call; the count of bytes written, 0 when it takes
// nothing or fails (the I/O thread's writer then meets the failure and ends the connection).
std::size_t write_without_waiting(int descriptor, const std::vector<std::string>& frames) {
    // One slot for each frame, so a batch must never exceed max_batch; take_batch_locked keeps to
    // that.
    std::array<iovec, CGroupOutbox::max_batch> pieces{};
    std::size_t count = 0;
    for (const std::string& frame : frames) pieces[count++] = {const_cast<char*>(frame.data()), frame.size()};
    msghdr message{};
    message.msg_iov = pieces.data();
    message.msg_iovlen = count;
    for (;;) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error instead of a SIGPIPE, and
        // MSG_DONTWAIT keeps the call from blocking even on a blocking socket.
        const ssize_t written = ::sendmsg(descriptor, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (written >= 0) return static_cast<std::size_t>(written);
        if (errno != EINTR) return 0;
    }
}

std::size_t total_size(const std::vector<std::string>& frames) {
    std::size_t size = 0;
    for (const std::string& frame : frames) size += frame.size();
    return size;
}

}  // namespace

void CGroupOutbox::open(int descriptor) {
    std::lock_guard hold(lock_);
    descriptor_ = descriptor;
}

bool CGroupOutbox::send(std::string frame) {
    int descriptor = -1;
    {
        std::lock_guard hold(lock_);
        if (writer_ != WRITER::none || descriptor_ < 0) {
            queue_.push_back(std::move(frame));
            return false;
        }
        // Claimed under the lock, so that the writing itself can go on without it.
        writer_ = WRITER::caller;
        descriptor = descriptor_;
    }
    std::vector<std::string> batch;
    batch.push_back(std::move(frame));
    for (;;) {
        const std::size_t written = write_without_waiting(descriptor, batch);
        std::lock_guard hold(lock_);
        // The role goes straight from caller to I/O thread under one lock, so no other caller can
        // write between the two parts of a split frame.
        if (written < total_size(batch)) {
            requeue_unwritten_locked(batch, written);
            writer_ = WRITER::io_thread;
            caller_done_.notify_all();
            return true;
        }
        // Testing the queue and giving up the role under the same lock leaves no gap in which
        // another thread could queue a frame behind a writer that is just leaving.
        if (queue_.empty() || closed_) {
            writer_ = WRITER::none;
            caller_done_.notify_all();
            return false;
        }
        batch = take_batch_locked();
    }
}

std::vector<std::string> CGroupOutbox::take_batch_locked() {
    std::vector<std::string> batch;
    while (!queue_.empty() && batch.size() < max_batch) {
        batch.push_back(std::move(queue_.front()));
        queue_.pop_front();
    }
    return batch;
}

// Puts back, at the front and in order, what `written` bytes of `batch` left unwritten.
void CGroupOutbox::requeue_unwritten_locked(std::vector<std::string>& batch, std::size_t written) {
    // `written` must be less than the batch's total, or the search runs past its end. With frames
    // of 10, 20 and 30 bytes and 15 written, the first is skipped and the second loses 5 bytes.
    std::size_t first = 0;
    while (written >= batch[first].size()) written -= batch[first++].size();
    batch[first].erase(0, written);
    // Runs backwards because each push_front lands before the last one.
    for (std::size_t at = batch.size(); at-- > first;) queue_.push_front(std::move(batch[at]));
}

std::vector<std::string> CGroupOutbox::take_for_io_writer() {
    std::lock_guard hold(lock_);
    if (writer_ != WRITER::io_thread || closed_) return {};
    if (queue_.empty()) {
        // Given up only here, so the I/O thread has to keep asking until it gets an empty batch.
        writer_ = WRITER::none;
        return {};
    }
    return take_batch_locked();
}

bool CGroupOutbox::queue_for_io_writer(std::string frame) {
    std::lock_guard hold(lock_);
    if (writer_ != WRITER::none || closed_) return false;
    queue_.push_back(std::move(frame));
    writer_ = WRITER::io_thread;
    return true;
}

void CGroupOutbox::close() {
    std::unique_lock hold(lock_);
    closed_ = true;
    descriptor_ = -1;
    // The wait releases the lock, so a writing caller can finish its batch, see closed_ and leave.
    caller_done_.wait(hold, [this] { return writer_ != WRITER::caller; });
}

bool CGroupOutbox::is_closed() const {
    std::lock_guard hold(lock_);
    return closed_;
}

}  // namespace qelt::server
