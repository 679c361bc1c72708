#pragma once
// The process-wide list of open browsers, which the shutdown waits on until it is empty.

#include <chrono>
#include <cstddef>
#include <list>
#include <mutex>

namespace qelt::browser {

class CBrowserList {
public:
    // The one list; exists from start-up to shutdown.
    static CBrowserList& get_instance();

    void add(const void* browser);
    // Removes one listing of the browser; nothing when it is not listed.
    void remove(const void* browser);
    std::size_t size();

    // Checks the list up to `checks` times, `interval` apart, and returns whether it emptied;
    // shutdown goes on either way.
    bool wait_until_empty(int checks = 1000, std::chrono::milliseconds interval = std::chrono::milliseconds(10));

private:
    std::mutex lock_;
    std::list<const void*> browsers_;
};

}  // namespace qelt::browser
