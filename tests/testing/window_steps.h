#pragma once
// Steps of a window test that run inside a modal loop the test cannot return from: each acts once
// on the window thread when its condition holds.

#include <wx/timer.h>

#include <functional>
#include <utility>
#include <vector>

namespace qelt::testing {

// Looks every few milliseconds whether the first waiting step may act; the steps act in order.
class CWhen final : public wxTimer {
public:
    void then(std::function<bool()> ready, std::function<void()> action) {
        steps_.push_back({std::move(ready), std::move(action)});
        if (!IsRunning())
            Start(5);
    }
    void Notify() override {
        if (steps_.empty() || !steps_.front().ready())
            return;
        auto action = std::move(steps_.front().action);
        steps_.erase(steps_.begin());
        if (steps_.empty())
            Stop();
        action();
    }

private:
    struct STEP {
        std::function<bool()> ready;
        std::function<void()> action;
    };
    std::vector<STEP> steps_;
};

}  // namespace qelt::testing
