/*
 * Answers a word with one HTML page built from a StarDict archive. open() loads the archive and
 * publishes the outcome in load_state_; make_request() writes the escaped word into a URL, and
 * get_resource() takes it back out of the path, gathers the matching entries and renders them. The
 * entries travel between these steps as pointers into archive_, so its index must not change once
 * loaded is stored. The archive's type sequence picks both the page style and the way each entry
 * body is rendered.
 */
#include "dictionary/stardict_dictionary.h"

#include "dictionary/stardict_markup.h"
#include "project/html_text.h"
#include "text/language_support.h"

#include <algorithm>
#include <set>

namespace qelt {

namespace {

// Written by make_request() and stripped by get_resource(), so both must keep using the same
// prefix.
constexpr std::string_view page_path = "index/";
// Leaves the style element open, so that xdxf_style can be added before page_style_end closes it.
constexpr std::string_view page_head = "<!DOCTYPE html><head><meta charset='utf-8'><style>";
constexpr std::string_view xdxf_style =
    "span.key_phrase{font-size:120%;font-weight:bold;margin-bottom:0;}"
    "div.blockquote{margin: 0 0 0 2em;position:relative;}"
    "span.abr{margin-left:0.5em;margin-right:0.5em;}"
    "span.example{font-style: italic;margin-left:0.5em;}"
    "span.kref,span.iref{color:blue;text-decoration:underline;margin-left:0.25em;margin-right:0.25em}";
constexpr std::string_view page_style_end = "p:nth-of-type(1){margin:0;}</style></head><body>";
constexpr std::string_view page_end = "</body></html>";

// Lemmas and case variants are looked up; the forms a lemma takes are not.
bool is_looked_up_form_kind(int kind) {
    return kind == 0 || kind == 16 || kind == 32 || kind == 48 || kind == 64 || kind == 240;
}

// An empty result makes render_page() skip the entry. Offset 4294967295 with size 2 sums to
// 4294967297 here, while 32 bits would wrap it to 1 and pass the check. An entry that ends exactly
// at the end of the text is accepted.
std::string_view entry_data(std::span<const std::uint8_t> text, const STARDICT_ENTRY& entry) {
    // In 64 bits: two 32-bit values from the file may add up past what 32 bits hold.
    if (entry.size == 0 || std::uint64_t{entry.offset} + entry.size > text.size()) return {};
    return {reinterpret_cast<const char*>(text.data()) + entry.offset, entry.size};
}

}  // namespace

bool CStarDictDictionary::open() {
    // Once the outcome is known, callers return here without taking the lock.
    if (load_state_.load() != not_loaded) return load_state_.load() == loaded;
    // Panels of two windows may open the same archive on their workers at once.
    const std::lock_guard guard(open_lock_);
    // Checked again because another thread may have finished loading while this one waited for the
    // lock.
    if (load_state_.load() != not_loaded) return load_state_.load() == loaded;
    if (!archive_.load_archive(location())) {
        load_state_ = load_failed;
        return false;
    }
    archive_.sort_for_lookup();
    language_support_ = get_language_support(language());
    // Stored last: get_resource() takes no lock, so a thread that sees loaded must find the index
    // sorted and language_support_ set.
    load_state_ = loaded;
    return true;
}

std::optional<REFERENCE_DICTIONARY_REQUEST> CStarDictDictionary::make_request(std::string_view url_prefix,
                                                                              std::uint16_t, std::string_view word) {
    const auto escaped = escape_url_browser_mode(word);
    if (!escaped) return std::nullopt;
    REFERENCE_DICTIONARY_REQUEST request;
    request.url = "client://qelt/";
    request.url += url_prefix;
    request.url += page_path;
    request.url += *escaped;
    return request;
}

// Gives nothing before open() has succeeded, for a foreign path, for a word that cannot be
// unescaped and for a word without entries.
std::optional<REFERENCE_DICTIONARY_RESOURCE> CStarDictDictionary::get_resource(std::uint16_t,
                                                                               std::string_view path) {
    if (load_state_.load() != loaded || !path.starts_with(page_path)) return std::nullopt;
    const auto word = unescape_url(path.substr(page_path.size()));
    if (!word) return std::nullopt;
    const std::vector<const STARDICT_ENTRY*> entries = find_entries(*word);
    if (entries.empty()) return std::nullopt;
    const std::string page = render_page(entries);
    return REFERENCE_DICTIONARY_RESOURCE{{page.begin(), page.end()}, "text/html"};
}

// The word's own entry comes first, then those of its other forms in the order of the set. Without
// language support only the exact lookup counts.
std::vector<const STARDICT_ENTRY*> CStarDictDictionary::find_entries(std::string_view word) const {
    std::vector<const STARDICT_ENTRY*> entries;
    if (const STARDICT_ENTRY* own = archive_.lookup(word)) entries.push_back(own);
    if (language_support_ == nullptr) return entries;
    std::set<std::pair<std::string, int>> forms;
    language_support_->get_word_forms_with_kinds(forms, word);
    std::string_view previous;
    bool first = true;
    // The set sorts by form and then by kind, so the smallest kind decides for a form. With
    // ("run", 1) and ("run", 16), kind 1 is taken and refused, and "run" is not looked up.
    for (const auto& [form, kind] : forms) {
        // One kind per form, the first the ordered forms give, as a map from form to kind keeps.
        if (!first && form == previous) continue;
        first = false;
        previous = form;
        if (form == word || !is_looked_up_form_kind(kind)) continue;
        if (const STARDICT_ENTRY* entry = archive_.lookup(form)) entries.push_back(entry);
    }
    return entries;
}

std::string CStarDictDictionary::render_page(const std::vector<const STARDICT_ENTRY*>& entries) const {
    const std::string& type = archive_.type_sequence();
    std::string page(page_head);
    if (type == "x") page += xdxf_style;
    page += page_style_end;
    const bool shows_headword = type != "h" && type != "x" && type != "k";
    for (const STARDICT_ENTRY* entry : entries) {
        const std::string_view data = entry_data(archive_.dictionary_data(), *entry);
        // Tested before the paragraph opens, so an entry without data leaves no bare headword.
        if (data.empty()) continue;
        page += "<p>";
        if (shows_headword) {
            page += "<span style='font-size:120%;font-weight:bold;'>";
            page += text_to_html(entry->headword);
            page += "</span><br>";
        }
        page += render_entry_body(data);
        page += "</p>";
    }
    page += page_end;
    return page;
}

std::string CStarDictDictionary::render_entry_body(std::string_view data) const {
    // The whole sequence is compared: a dictionary of type "xm" matches no case and is shown as
    // escaped text.
    const std::string& type = archive_.type_sequence();
    if (type == "g") return render_stardict_line_breaks(data);
    if (type == "h") return std::string(data);
    if (type == "x") return render_xdxf(data);
    if (type == "k") return render_type_k_entry(data);
    return text_to_html(data);
}

std::string render_stardict_line_breaks(std::string_view data) {
    std::string html;
    html.reserve(data.size());
    for (std::size_t at = 0; at < data.size(); ++at) {
        const char byte = data[at];
        if (byte != '\n' && byte != '\r') {
            html += byte;
            continue;
        }
        const char other = byte == '\n' ? '\r' : '\n';
        // A break byte adds nothing when the byte before it is the other break byte: in "a\r\nb"
        // the CR gives the br and the LF is dropped, while "\n\n" gives two.
        if (at == 0 || data[at - 1] != other) html += "<br>";
    }
    return html;
}

std::shared_ptr<CStarDictDictionary> make_stardict_dictionary(const REFERENCE_DICTIONARY_INFO& info) {
    return std::make_shared<CStarDictDictionary>(info);
}

}  // namespace qelt
