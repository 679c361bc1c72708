#pragma once
// The frames on their way to one group-server socket. A caller's thread writes its own frame at
// once when nobody else is writing, so a request costs no hand-off to the I/O thread; whatever
// the socket does not take at once waits here for the I/O thread's writer. Frames go out whole
// and in the order they were handed in, never interleaved.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace qelt::server {

class CGroupOutbox {
public:
    // The connected socket's descriptor; frames handed in before this wait in the queue.
    void open(int descriptor);
    // Any thread: writes `frame`, and what others queue meanwhile, without waiting for the socket
    // when nobody else is writing; else queues it behind theirs. True when what the socket did not
    // take now waits for the I/O thread's writer, which must then be woken.
    bool send(std::string frame);
    // The I/O thread's writer: the frames it has to write, oldest first, once the socket did not
    // take them from a caller; empty when there are none (it then leaves the writing to callers).
    std::vector<std::string> take_for_io_writer();
    // The I/O thread's writer: queues `frame` for itself when nobody is writing; false when
    // someone is, so that traffic is flowing anyway.
    bool queue_for_io_writer(std::string frame);
    // Ends all writing. Returns once a caller in the middle of a write has finished with the
    // descriptor, so that the socket can then be closed without anyone writing to a reused one.
    void close();
    bool is_closed() const;

    // Frames written in one system call at most.
    static constexpr std::size_t max_batch = 64;

private:
    enum class WRITER { none, caller, io_thread };

    std::vector<std::string> take_batch_locked();
    void requeue_unwritten_locked(std::vector<std::string>& batch, std::size_t written);

    mutable std::mutex lock_;
    std::condition_variable caller_done_;
    std::deque<std::string> queue_;
    WRITER writer_ = WRITER::none;
    int descriptor_ = -1;
    bool closed_ = false;
};

}  // namespace qelt::server
