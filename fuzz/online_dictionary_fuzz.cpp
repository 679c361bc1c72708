// Arbitrary bytes as what an online dictionary's script is made of, in two ways chosen by the
// first byte: the list "get_dict_list" hands back (read into dictionaries, each address escaped
// with every kind of "encode_url"), or the whole script with the words "get_request" is asked
// about. Every address a request comes back with goes through the dictionary view's URL check,
// and only an http or https address or one under the view's own prefix may pass it.
#include "browser/web_view.h"
#include "dictionary/online_dictionary.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::string_view view_prefix = "client://qelt/dict/1f/";

// A chunk that returns the bytes as they are: a long string whose brackets the bytes do not close.
std::string script_listing(std::string_view list) {
    std::string level;
    while (list.find("]" + level + "]") != std::string_view::npos) level += '=';
    return "local list = [" + level + "[\n" + std::string(list) + "]" + level +
           "]\nfunction get_dict_list() return list end\n"
           "function get_request(address, word, language) return encode_url(address, language), word end\n";
}

bool begins_without_case(std::string_view text, std::string_view start) {
    if (text.size() < start.size()) return false;
    for (std::size_t i = 0; i < start.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != start[i]) return false;
    return true;
}

// The view loads a request's address only when its check lets it through.
void check_request_address(const std::string& url) {
    const std::vector<std::string> own_pages{std::string(view_prefix)};
    if (!qelt::browser::is_allowed_navigation(url, own_pages)) return;
    const bool web = begins_without_case(url, "http://") || begins_without_case(url, "https://");
    if (!web && !url.starts_with(view_prefix)) std::abort();
}

void request_each(qelt::COnlineDictionaryScript& script, const std::vector<std::string_view>& words) {
    for (const auto& dictionary : script.dictionaries())
        for (std::uint16_t language = 1; language <= 4; ++language)
            for (const std::string_view word : words)
                if (const auto request = dictionary->make_request(view_prefix, language, word))
                    check_request_address(request->url);
}

// The script is the text before the first NUL; the words are the lines after it.
void run_whole_script(std::string_view input) {
    const std::size_t end = std::min(input.find('\0'), input.size());
    std::vector<std::string_view> words;
    for (std::string_view rest = input.substr(std::min(end + 1, input.size())); !rest.empty();) {
        const std::size_t line_end = std::min(rest.find('\n'), rest.size());
        words.push_back(rest.substr(0, line_end));
        rest.remove_prefix(std::min(line_end + 1, rest.size()));
    }
    if (words.empty()) words.emplace_back("w");
    qelt::COnlineDictionaryScript script({8u << 20, 200'000, 1000});
    script.run(2, input.substr(0, end));
    request_each(script, words);
}

void run_listing(std::string_view bytes) {
    for (std::int32_t kind = 0; kind <= 5; ++kind) qelt::script_encode_url(bytes, kind);
    qelt::COnlineDictionaryScript script({8u << 20, 200'000, 1000});
    script.run(2, script_listing(bytes));
    request_each(script, {"w"});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] & 1) run_whole_script(rest);
    else run_listing(rest);
    return 0;
}
