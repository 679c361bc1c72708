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
#include <vector>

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
    bool is_open();

private:
    std::mutex lock_;
    std::condition_variable opened_;
    bool open_ = false;
};

// The latches of every request that a window and the dialogs it opens started, so that whoever
// owns what they use waits for all of them before it goes, also for those of dialogs already closed.
class CRequestLatches {
public:
    void add(std::shared_ptr<CRequestLatch> latch);
    // Waits until every request added so far has returned.
    void wait_all();

private:
    std::mutex lock_;
    std::vector<std::shared_ptr<CRequestLatch>> latches_;
};

class CServerRequest {
public:
    // Runs on the request's thread: empty, or the error text.
    using WORK = std::function<std::string()>;
    // Runs on the window thread with what the work returned, unless the window went first.
    using DONE = std::function<void(const std::string& error)>;

    // Every request started is also kept in `latches`, which a window shares with its dialogs.
    explicit CServerRequest(wxEvtHandler& window,
                            std::shared_ptr<CRequestLatches> latches = std::make_shared<CRequestLatches>());
    // Drops the answer of a request still running; never waits for it.
    ~CServerRequest();
    CServerRequest(const CServerRequest&) = delete;
    CServerRequest& operator=(const CServerRequest&) = delete;

    // False, and nothing starts, while another request runs or no thread can be started.
    bool start(WORK work, DONE done);
    bool busy() const { return busy_; }
    // The latch of the last request started; null before the first.
    std::shared_ptr<CRequestLatch> latch() const { return latch_; }
    const std::shared_ptr<CRequestLatches>& latches() const { return latches_; }

private:
    std::shared_ptr<CRequestLatches> latches_;
    std::shared_ptr<widgets::CWindowMessageSink> sink_;
    std::shared_ptr<CRequestLatch> latch_;
    DONE done_;
    bool busy_ = false;
};

}  // namespace qelt::serverview
