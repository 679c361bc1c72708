#pragma once
// A server request a window makes: it runs on a thread of its own while the window goes on
// painting and taking input, and its answer comes back on the window thread. A window that closes
// first never waits for it: the answer is dropped, and the thread ends within the client's own
// time limits.

#include <wx/event.h>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace qelt::widgets {
class CWindowMessageSink;
}

namespace qelt::serverview {

// Opens once the request's thread has returned; whoever owns what the request uses may wait on it
// after the window has gone.
class CRequestLatch {
public:
    void open();
    void wait();

private:
    std::mutex lock_;
    std::condition_variable opened_;
    bool open_ = false;
};

class CServerRequest {
public:
    // Runs on the request's thread: empty, or the error text.
    using WORK = std::function<std::string()>;
    // Runs on the window thread with what the work returned, unless the window went first.
    using DONE = std::function<void(const std::string& error)>;

    explicit CServerRequest(wxEvtHandler& window);
    // Drops the answer of a request still running; never waits for it.
    ~CServerRequest();
    CServerRequest(const CServerRequest&) = delete;
    CServerRequest& operator=(const CServerRequest&) = delete;

    // False, and nothing starts, while another request runs or no thread can be started.
    bool start(WORK work, DONE done);
    bool busy() const { return busy_; }
    // The latch of the last request started; null before the first.
    std::shared_ptr<CRequestLatch> latch() const { return latch_; }

private:
    std::shared_ptr<widgets::CWindowMessageSink> sink_;
    std::shared_ptr<CRequestLatch> latch_;
    DONE done_;
    bool busy_ = false;
};

}  // namespace qelt::serverview
