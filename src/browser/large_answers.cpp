/*
 * Holds long texts in memory until the page fetches them by address. keep stores a text under a
 * fresh random key and returns its URL; the resource table later passes a request for that path to
 * serve, which hands the text out and drops it. One mutex guards both, since they share the map.
 */
#include "browser/large_answers.h"

#include <deque>
#include <map>
#include <mutex>
#include <random>

#include "browser/client_scheme_handler.h"
#include "browser/scheme_resource_table.h"

namespace qelt::browser {

namespace {

constexpr std::size_t kept_answers = 8;

class CLargeAnswers {
public:
    CLargeAnswers() {
        scheme_resource_table().add_prefix_handler(
            std::string(large_answer_folder),
            [this](std::vector<std::uint8_t>& out, const std::string& path) { return serve(out, path); });
    }

    std::string keep(std::string text) {
        std::lock_guard lock(lock_);
        const std::string key = new_key();
        answers_.emplace(key, std::move(text));
        order_.push_back(key);
        // Served keys stay in order_ and count towards the eight; erasing one that has already
        // gone from the map does nothing.
        while (order_.size() > kept_answers) {
            answers_.erase(order_.front());
            order_.pop_front();
        }
        return std::string(client_scheme_origin) + std::string(large_answer_folder) + key;
    }

private:
    std::string_view serve(std::vector<std::uint8_t>& out, const std::string& path) {
        std::lock_guard lock(lock_);
        // The path must begin with the folder, as substr throws on a shorter one.
        const auto found = answers_.find(std::string_view(path).substr(large_answer_folder.size()));
        if (found == answers_.end()) return {};
        out.assign(found->second.begin(), found->second.end());
        answers_.erase(found);
        return "text/plain; charset=utf-8";
    }

    // 128 random bits in hexadecimal: another page cannot name an answer that is not its own.
    std::string new_key() {
        static constexpr char hex[] = "0123456789abcdef";
        std::string key;
        for (int word = 0; word < 4; ++word) {
            std::uint32_t bits = random_();
            // Lowest four bits first: 0x1234abcd becomes "dcba4321".
            for (int digit = 0; digit < 8; ++digit, bits >>= 4) key += hex[bits & 15];
        }
        return key;
    }

    std::mutex lock_;
    std::random_device random_;
    std::map<std::string, std::string, std::less<>> answers_;
    std::deque<std::string> order_;
};

}  // namespace

std::string keep_large_answer(std::string text) {
    // Built on the first call, which also registers the prefix handler.
    static CLargeAnswers answers;
    return answers.keep(std::move(text));
}

}  // namespace qelt::browser
