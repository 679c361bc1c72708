/*
 * Gathers plain text for language tools: it unpacks gzip files, reduces manual page source to its
 * prose, checks and re-encodes UTF-8, and reads Hunspell word lists and folder trees. The
 * functions are independent and share only two constant tables, which strip_man_page uses: one
 * names the requests to drop, the other turns character names into UTF-8. Each source line passes
 * through append_unescaped, whose two helpers return the position after the name they consumed. A
 * file or encoding that cannot be opened gives an empty result, so callers cannot tell it from
 * empty input.
 */
#include "corpus_text.h"

#include <zlib.h>
#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <map>
#include <set>

namespace qelt::tools {

namespace {

// Requests that carry no prose: their arguments are dropped with them.
const std::set<std::string_view> silent_requests = {
    "TH", "so", "de", "ds", "nr", "if", "ie", "el", "ig", "tr", "ta", "in", "ll", "ft",
    "ps", "vs", "ad", "na", "hy", "nh", "ne", "mso", "IX", "ti", "ce", "am", "als", "rm",
};

// Named characters of the typesetting language that translated pages use for accents and quotes.
const std::map<std::string_view, std::string_view> special_characters = {
    {"'a", "á"},
    {"'e", "é"},
    {"'i", "í"},
    {"'o", "ó"},
    {"'u", "ú"},
    {"'y", "ý"},
    {"'c", "ć"},
    {"'n", "ń"},
    {"'A", "Á"},
    {"'E", "É"},
    {"'I", "Í"},
    {"'O", "Ó"},
    {"'U", "Ú"},
    {"'Y", "Ý"},
    {"'C", "Ć"},
    {"'N", "Ń"},
    {"`a", "à"},
    {"`e", "è"},
    {"`i", "ì"},
    {"`o", "ò"},
    {"`u", "ù"},
    {"`y", "ỳ"},
    {"`n", "ǹ"},
    {"`A", "À"},
    {"`E", "È"},
    {"`I", "Ì"},
    {"`O", "Ò"},
    {"`U", "Ù"},
    {"`Y", "Ỳ"},
    {"`N", "Ǹ"},
    {"^a", "â"},
    {"^e", "ê"},
    {"^i", "î"},
    {"^o", "ô"},
    {"^u", "û"},
    {"^y", "ŷ"},
    {"^c", "ĉ"},
    {"^A", "Â"},
    {"^E", "Ê"},
    {"^I", "Î"},
    {"^O", "Ô"},
    {"^U", "Û"},
    {"^Y", "Ŷ"},
    {"^C", "Ĉ"},
    {":a", "ä"},
    {":e", "ë"},
    {":i", "ï"},
    {":o", "ö"},
    {":u", "ü"},
    {":y", "ÿ"},
    {":A", "Ä"},
    {":E", "Ë"},
    {":I", "Ï"},
    {":O", "Ö"},
    {":U", "Ü"},
    {":Y", "Ÿ"},
    {"~a", "ã"},
    {"~e", "ẽ"},
    {"~i", "ĩ"},
    {"~o", "õ"},
    {"~u", "ũ"},
    {"~y", "ỹ"},
    {"~n", "ñ"},
    {"~A", "Ã"},
    {"~E", "Ẽ"},
    {"~I", "Ĩ"},
    {"~O", "Õ"},
    {"~U", "Ũ"},
    {"~Y", "Ỹ"},
    {"~N", "Ñ"},
    {",e", "ȩ"},
    {",c", "ç"},
    {",n", "ņ"},
    {",E", "Ȩ"},
    {",C", "Ç"},
    {",N", "Ņ"},
    {"ss", "ß"},
    {"aq", "'"},
    {"cq", "’"},
    {"oq", "‘"},
    {"lq", "“"},
    {"rq", "”"},
    {"Fo", "«"},
    {"Fc", "»"},
    {"em", "—"},
    {"en", "–"},
    {"bu", "•"},
    {"co", "©"},
    {"hy", "-"},
    {"Aq", "'"},
    {"dq", "\""},
    {"mi", "-"},
    {"ha", "^"},
    {"ti", "~"},
    {"rs", "\\"},
    {"at", "@"},
    {"sh", "#"},
    {"lB", "["},
    {"rB", "]"},
    {"lC", "{"},
    {"rC", "}"},
    {"ga", "`"},
    {"dg", "†"},
    {"de", "°"},
    {"mu", "×"},
    {"tm", "™"},
    {"rg", "®"},
    {"ae", "æ"},
    {"AE", "Æ"},
    {"oe", "œ"},
    {"OE", "Œ"},
    {"/o", "ø"},
    {"/O", "Ø"},
};

// Skips an escape's bracketed or two-character name, whichever form follows.
size_t skip_escape_name(std::string_view line, size_t pos) {
    if (pos >= line.size())
        return pos;
    // An unclosed bracket takes the rest of the line with it.
    if (line[pos] == '[') {
        const size_t close = line.find(']', pos);
        return close == std::string_view::npos ? line.size() : close + 1;
    }
    // The parenthesis is followed by exactly two characters, so "(co" at position 4 ends at 7; the
    // minimum covers a name cut off by the end of the line.
    if (line[pos] == '(')
        return std::min(line.size(), pos + 3);
    return pos + 1;
}

// Resolves a character name in the form (xx or [name] at pos; unknown names print nothing.
size_t append_named_character(std::string& out, std::string_view line, size_t pos) {
    // pos may equal line.size(), which gives an empty name, but must not exceed it, because substr
    // would throw.
    const size_t end = skip_escape_name(line, pos);
    std::string_view name = line.substr(pos, end - pos);
    // "(co" and "[co]" both become "co"; a one-character name has no wrapper and is looked up as
    // it stands.
    if (name.starts_with('('))
        name.remove_prefix(1);
    else if (name.starts_with('[') && name.ends_with(']'))
        name = name.substr(1, name.size() - 2);
    const auto found = special_characters.find(name);
    if (found != special_characters.end())
        out += found->second;
    return end;
}

// Appends the text of one line with its escapes resolved.
void append_unescaped(std::string& out, std::string_view line) {
    for (size_t pos = 0; pos < line.size();) {
        if (line[pos] != '\\') {
            out.push_back(line[pos++]);
            continue;
        }
        // A lone backslash at the end of the line prints nothing.
        if (++pos >= line.size())
            break;
        const char kind = line[pos++];
        switch (kind) {
        case 'f': case 'n': case 'F': case 'm': case 'g':
            // The name goes without a trace: in "\fBword" the B is skipped and "word" remains.
            pos = skip_escape_name(line, pos);
            break;
        case '*':
            // String references share the table with characters, so \*(Aq and \(Aq give the same
            // apostrophe.
            pos = append_named_character(out, line, pos);
            break;
        case '(':
        case '[':
            // The opening bracket was already read as kind, but the helper needs to see it to know
            // the form, hence the step back. For "\(co" at position 0, pos is 2 here, 1 is passed
            // and 4 comes back.
            pos = append_named_character(out, line, pos - 1);
            break;
        case 's':
            // A size change is an optional sign and digits, so \s-1 and \s0 both vanish.
            if (pos < line.size() && (line[pos] == '+' || line[pos] == '-'))
                ++pos;
            while (pos < line.size() && line[pos] >= '0' && line[pos] <= '9')
                ++pos;
            break;
        case '-': out.push_back('-'); break;
        case 'e': case '\\': out.push_back('\\'); break;
        case ' ': case '~': out.push_back(' '); break;
        case '"': pos = line.size(); break;  // a comment runs to the end of the line
        default: break;                      // \& \/ \, \% \| \^ \c and the rest print nothing
        }
    }
}

}  // namespace

std::string read_gzip_file(const std::filesystem::path& file) {
    gzFile input = gzopen(file.c_str(), "rb");
    if (!input)
        return {};
    std::string content;
    char buffer[65536];
    int read = 0;
    // gzread gives 0 at the end and a negative number on an error. It also passes through files
    // that are not compressed.
    while ((read = gzread(input, buffer, sizeof buffer)) > 0)
        content.append(buffer, size_t(read));
    // After a read error the part already unpacked is thrown away rather than returned as if it
    // were whole.
    const bool failed = read < 0;
    gzclose(input);
    return failed ? std::string() : content;
}

std::string strip_man_page(std::string_view source) {
    std::string text;
    size_t start = 0;
    while (start < source.size()) {
        size_t end = source.find('\n', start);
        if (end == std::string_view::npos)
            end = source.size();
        std::string_view line = source.substr(start, end - start);
        // For a last line without a line feed this is one past the size, which ends the loop.
        start = end + 1;
        if (!line.empty() && (line[0] == '.' || line[0] == '\'')) {
            const size_t space = line.find_first_of(" \t");
            // In ".SH NAME" the space is at 3, so the request is the 2 characters "SH" and the
            // text kept below is "NAME".
            const std::string_view request = line.substr(1, space == std::string_view::npos ? line.npos : space - 1);
            // Requests without arguments, comments and silent requests give no text; the arguments
            // of all others are kept as prose.
            if (space == std::string_view::npos || request.starts_with("\\\"") || silent_requests.count(request))
                continue;
            line = line.substr(space + 1);
        }
        std::string unescaped;
        append_unescaped(unescaped, line);
        // Removes the quotes that group arguments, along with any others. It has to follow the
        // unescaping, which recognises a comment by its quote.
        std::erase(unescaped, '"');
        if (unescaped.find_first_not_of(" \t") == std::string::npos)
            continue;
        text += unescaped;
        text.push_back('\n');
    }
    return text;
}

bool is_valid_utf8(std::string_view text) {
    for (size_t pos = 0; pos < text.size();) {
        const uint8_t lead = uint8_t(text[pos]);
        // The high bits of the lead byte give the length: 0xE4 >> 4 is 14, so 3 bytes. A
        // continuation byte in lead position gives 0 and is refused.
        const size_t length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
        // The second test catches a character cut off by the end of the text, before its bytes are
        // read.
        if (length == 0 || pos + length > text.size())
            return false;
        for (size_t i = 1; i < length; ++i) {
            if ((uint8_t(text[pos + i]) & 0xC0) != 0x80)
                return false;
        }
        pos += length;
    }
    return true;
}

std::string convert_from_utf8(std::string_view text, const char* encoding) {
    iconv_t converter = iconv_open(encoding, "UTF-8");
    if (converter == iconv_t(-1))
        return {};
    std::string out;
    char buffer[16384];
    char* in = const_cast<char*>(text.data());
    size_t in_left = text.size();
    while (in_left > 0) {
        char* to = buffer;
        size_t to_left = sizeof buffer;
        // iconv moves in and in_left past what it converted even when it stops early, so the
        // output so far is kept before the result is examined.
        const size_t result = iconv(converter, &in, &in_left, &to, &to_left);
        out.append(buffer, size_t(to - buffer));
        // E2BIG only means the buffer is full; the next round continues with an empty one.
        if (result != size_t(-1) || errno == E2BIG)
            continue;
        // A character the target cannot hold (or a broken one): leave it out.
        do {
            // Steps over the lead byte and its continuation bytes, so a three-byte character is
            // dropped whole and conversion resumes at the next lead byte.
            ++in;
            --in_left;
        } while (in_left > 0 && (uint8_t(*in) & 0xC0) == 0x80);
    }
    iconv_close(converter);
    return out;
}

std::vector<std::string> read_hunspell_words(const std::filesystem::path& dic_file) {
    std::ifstream stream(dic_file);
    std::vector<std::string> words;
    std::string line;
    std::getline(stream, line);  // the word count
    while (std::getline(stream, line)) {
        // Affix flags follow the slash: "run/SG" gives "run", and a line without a slash is kept
        // whole.
        const std::string word = line.substr(0, line.find('/'));
        if (!word.empty())
            words.push_back(word);
    }
    return words;
}

std::vector<std::filesystem::path> list_files(const std::filesystem::path& folder, std::string_view suffix) {
    std::vector<std::filesystem::path> files;
    std::error_code error;
    // An unreadable starting folder gives an empty list; an error while advancing ends the walk
    // and keeps the files found so far.
    for (std::filesystem::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        // Links are passed over so that a file and a link to it are not both listed.
        if (!it->is_symlink() && it->is_regular_file() && it->path().native().ends_with(suffix))
            files.push_back(it->path());
    }
    // Directory order is unspecified; sorting makes the result repeatable.
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace qelt::tools
