// The script bridge reads what pages post (outside input: any page script can post any text) and
// writes program values into scripts. Posted texts are read and routed; values built from the
// bytes are written as literals, which must stay printable ASCII whatever text they hold.
#include "browser/query_router.h"
#include "browser/script_bridge.h"
#include "browser/start_page_request.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

using qelt::browser::BRIDGE_VALUE;

// Takes the bytes of the input front to back to build a value tree of bounded depth.
class CByteReader {
public:
    CByteReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    std::string text() {
        const std::size_t length = std::min<std::size_t>(byte(), size_ - at_);
        std::string result(reinterpret_cast<const char*>(data_ + at_), length);
        at_ += length;
        return result;
    }
    BRIDGE_VALUE value(int depth) {
        const std::uint8_t kind = byte();
        switch (kind % 9) {
        case 0: return {};
        case 1: return BRIDGE_VALUE::boolean(kind & 16);
        case 2: {
            std::int32_t number = 0;
            for (int i = 0; i < 4; ++i) number = static_cast<std::int32_t>(static_cast<std::uint32_t>(number) << 8 | byte());
            return BRIDGE_VALUE::int32(number);
        }
        case 3: {
            std::uint64_t bits = 0;
            for (int i = 0; i < 8; ++i) bits = bits << 8 | byte();
            double number = 0;
            std::memcpy(&number, &bits, sizeof number);
            return BRIDGE_VALUE::number(number);
        }
        case 4: return BRIDGE_VALUE::string(text());
        case 5: return BRIDGE_VALUE::binary(text());
        case 6: {
            BRIDGE_VALUE invalid;
            invalid.kind = qelt::browser::BRIDGE_INVALID;
            return invalid;
        }
        case 7: {
            std::vector<BRIDGE_VALUE> items;
            const int count = depth < 8 ? byte() % 5 : 0;
            for (int i = 0; i < count; ++i) items.push_back(value(depth + 1));
            return BRIDGE_VALUE::list(std::move(items));
        }
        default: {
            std::vector<std::pair<std::string, BRIDGE_VALUE>> members;
            const int count = depth < 8 ? byte() % 5 : 0;
            for (int i = 0; i < count; ++i) {
                std::string key = text();
                members.emplace_back(std::move(key), value(depth + 1));
            }
            return BRIDGE_VALUE::dictionary(std::move(members));
        }
        }
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

void require_printable_ascii(std::string_view script) {
    for (const char c : script) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte > 0x7E) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    // A posted text, as a page would send it, through the router to a hook that answers some
    // queries at once and keeps none.
    std::size_t scripts = 0;
    qelt::browser::CQueryRouter router([&](const std::string& script) {
        require_printable_ascii(script);
        ++scripts;
    });
    router.set_hook([](const qelt::browser::PAGE_MESSAGE& query,
                       const std::shared_ptr<qelt::browser::CQueryCallback>& callback) {
        const auto request = qelt::browser::read_start_page_request(qelt::browser::start_page_url, query.request, 3);
        if (request.action == qelt::browser::START_PAGE_RECENT_FILES) {
            callback->success(qelt::browser::recent_files_json({query.request, "x"}));
            return true;
        }
        if (request.action == qelt::browser::START_PAGE_OPEN_RECENT && request.recent_index >= 3) std::abort();
        return false;
    });
    router.on_page_message(text);
    if (router.open_query_count() != 0) std::abort();
    if (const auto message = qelt::browser::parse_page_message(text); message && message->query_id <= 0) std::abort();

    // The same bytes as program values and as a message name.
    CByteReader reader(data, size);
    const BRIDGE_VALUE value = reader.value(0);
    require_printable_ascii(qelt::browser::script_value_literal(value));
    require_printable_ascii(qelt::browser::message_delivery_script(text, {value}));
    return 0;
}
