// Trains the encoding and language profiles of the text classifier from the translated manual
// pages and word lists that Debian ships, and writes held-out samples for the tests.
//
// usage: qelt_detection_profile_trainer MAN_ROOT KOREAN_DIC OUT_FOLDER SAMPLE_FOLDER

#include "corpus_text.h"

#include "text/text_classifier.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace qelt::tools {
namespace {

// Sizes are in UTF-8 bytes for each source. Sixteen samples of 3000 bytes need 48000, so a
// held-out text of 65536 leaves gaps between them.
constexpr size_t training_bytes = 1 << 20;
constexpr size_t held_out_bytes = 64 << 10;
constexpr size_t sample_bytes = 3000;
constexpr size_t samples_per_source = 16;
// One page in five (and one word in five) is kept out of training.
constexpr size_t held_out_every = 5;

// One row of input text. It is trained as UTF-8 and UTF-16LE whatever the row says;
// legacy_encodings adds further encodings to those two.
struct SOURCE {
    const char* name;
    uint16_t language;           // 0: not a language of its own (traditional Chinese)
    std::vector<const char*> man_folders;
    std::vector<int> legacy_encodings;
    bool language_profile;
    // Translated pages keep option lists and examples in English; for languages not written
    // in Latin letters only lines with some of the language's own letters are kept.
    bool own_script_lines_only;
};

// English comes from the section folders directly under the manual root. The Korean id 5 is also
// tested by value in run(), so the two must change together.
const std::vector<SOURCE> sources = {
    {"zh_CN", 1, {"zh_CN"}, {ENCODING_ANSI}, true, true},
    {"zh_TW", 0, {"zh_TW"}, {ENCODING_BIG5}, false, true},
    {"en", 2, {"man1", "man5", "man7", "man8"}, {}, true, false},
    {"ru", 3, {"ru"}, {ENCODING_WINDOWS_1251}, true, true},
    {"ja", 4, {"ja"}, {ENCODING_SHIFT_JIS}, true, true},
    {"ko", 5, {"ko"}, {ENCODING_EUC_KR}, true, true},
    {"es", 6, {"es"}, {ENCODING_WINDOWS_1252}, true, false},
    {"fr", 7, {"fr"}, {ENCODING_WINDOWS_1252}, true, false},
    {"de", 8, {"de"}, {ENCODING_WINDOWS_1252}, true, false},
};

struct CORPUS {
    std::string training;
    std::string held_out;
};

std::string lines_with_non_ascii(const std::string& text) {
    std::string kept;
    size_t start = 0;
    while (start < text.size()) {
        // A last line without a newline ends at the text's end and still gets a newline when kept.
        const size_t end = std::min(text.find('\n', start), text.size());
        const auto line = std::string_view(text).substr(start, end - start);
        // The cast matters where char is signed: there a byte such as 0xE4 is negative and would
        // never compare as 0x80 or more.
        if (std::any_of(line.begin(), line.end(), [](char c) { return uint8_t(c) >= 0x80; })) {
            kept += line;
            kept.push_back('\n');
        }
        start = end + 1;
    }
    return kept;
}

// Fills out up to limit bytes and drops the rest: with 1000 of 1024 bytes used, a text of 100 adds
// only 24. The size test also keeps the unsigned subtraction from wrapping.
void append_limited(std::string& out, const std::string& text, size_t limit) {
    if (out.size() < limit)
        out.append(text, 0, limit - out.size());
}

// Splits by whole pages, so no page lends text to both halves. The sorted file list makes the
// split the same on each run over the same files.
CORPUS read_man_pages(const std::filesystem::path& man_root, const SOURCE& source) {
    CORPUS corpus;
    size_t index = 0;
    for (const char* folder : source.man_folders) {
        for (const auto& file : list_files(man_root / folder, ".gz")) {
            std::string text = strip_man_page(read_gzip_file(file));
            if (text.empty() || !is_valid_utf8(text))
                continue;
            if (source.own_script_lines_only)
                text = lines_with_non_ascii(text);
            // The count runs on across the source's folders and skips pages that were empty or not
            // UTF-8. Pages 1 to 4 go to training, page 5 to the held-out text, and so on.
            if (++index % held_out_every == 0)
                append_limited(corpus.held_out, text, held_out_bytes);
            else
                append_limited(corpus.training, text, training_bytes);
        }
    }
    return corpus;
}

// Korean has few translated pages; its word list adds ten words a line.
void add_words(CORPUS& corpus, const std::vector<std::string>& words) {
    std::string training_line, held_out_line;
    for (size_t i = 0; i < words.size(); ++i) {
        // Words 0, 5, 10 and so on are held out. Each half collects its own line, so words of the
        // two never mix.
        std::string& line = i % held_out_every == 0 ? held_out_line : training_line;
        line += words[i];
        // A line is closed once it passes 80 bytes, however many words that takes. Only closed
        // lines reach the corpus; an unfinished one at the end is dropped.
        line.push_back(line.size() > 80 ? '\n' : ' ');
        if (line.back() != '\n')
            continue;
        append_limited(i % held_out_every == 0 ? corpus.held_out : corpus.training, line, training_bytes);
        line.clear();
    }
}

// Pieces of about sample_bytes, cut at line ends, spread over the held-out text.
std::vector<std::string> cut_samples(const std::string& text) {
    std::vector<std::string> samples;
    // A text of 65536 bytes gives a stride of 4096 and 16 pieces. One of 30000 would give 1875, so
    // the stride is raised to 3000 and only 10 starts fit. The loop also checks the count because
    // the division rounds down and can leave room for one start more.
    const size_t stride = std::max(sample_bytes, text.size() / samples_per_source);
    for (size_t start = 0; start < text.size() && samples.size() < samples_per_source; start += stride) {
        // Every start but the first moves on to the next newline, so a piece begins with a whole
        // line and never inside a multi-byte character.
        const size_t line_start = start == 0 ? 0 : text.find('\n', start);
        if (line_start == std::string::npos)
            break;
        size_t end = text.find('\n', line_start + sample_bytes);
        if (end == std::string::npos)
            end = text.size();
        // Past the first piece, line_start is the newline before the text, hence the plus one; the
        // length then takes in the newline at end.
        samples.push_back(text.substr(line_start == 0 ? 0 : line_start + 1, end - line_start));
    }
    return samples;
}

// The n-grams come from the bytes as given, so for an encoding profile the caller must convert the
// text first. The id is an encoding constant or a language number, depending on the list the
// profile joins.
TEXT_PROFILE train(uint32_t id, const std::string& text) {
    TEXT_PROFILE profile;
    profile.id = id;
    build_ngram_profile(profile.ngrams, text.data(), text.size());
    return profile;
}

// A file that did not open leaves the stream failed, so the write reports that as false too.
bool write_file(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream stream(file, std::ios::binary | std::ios::trunc);
    return bool(stream.write(bytes.data(), std::streamsize(bytes.size())));
}

int run(const std::filesystem::path& man_root, const std::filesystem::path& korean_dic,
        const std::filesystem::path& out_folder, const std::filesystem::path& sample_folder) {
    std::filesystem::create_directories(out_folder);
    // Everything in the sample folder is deleted first, so samples of an earlier run with other
    // sources or counts cannot linger among the new ones.
    std::filesystem::remove_all(sample_folder);
    std::filesystem::create_directories(sample_folder);

    std::vector<TEXT_PROFILE> encodings, languages;
    for (const SOURCE& source : sources) {
        CORPUS corpus = read_man_pages(man_root, source);
        if (source.language == 5)
            add_words(corpus, read_hunspell_words(korean_dic));
        // Tested after the word list is added, so Korean may reach the minimum through words. One
        // source short of text ends the run before either profile file is written.
        if (corpus.training.size() < sample_bytes || corpus.held_out.size() < sample_bytes) {
            std::fprintf(stderr, "not enough text for %s (is its manual-page package installed?)\n", source.name);
            return 1;
        }
        if (source.language_profile)
            languages.push_back(train(source.language, corpus.training));

        // The same encoding id is trained once per source, since UTF-8 Russian and UTF-8 Japanese
        // have quite different bytes. The nine rows give 26 encoding profiles but 8 language
        // profiles.
        std::vector<int> source_encodings = {ENCODING_UTF8, ENCODING_UTF16LE};
        source_encodings.insert(source_encodings.end(), source.legacy_encodings.begin(), source.legacy_encodings.end());
        const std::vector<std::string> samples = cut_samples(corpus.held_out);
        for (int encoding : source_encodings) {
            const char* name = encoding_iconv_name(encoding).data();
            encodings.push_back(train(uint32_t(encoding), convert_from_utf8(corpus.training, name)));
            for (size_t i = 0; i < samples.size(); ++i) {
                // The name carries the expected answers: the first Russian sample ends in
                // "_l3_ru_0.txt", after "e" and the number of its encoding.
                const std::string file = "e" + std::to_string(encoding) + "_l" + std::to_string(source.language) +
                                         "_" + source.name + "_" + std::to_string(i) + ".txt";
                if (!write_file(sample_folder / file, convert_from_utf8(samples[i], name)))
                    return 1;
            }
        }
    }
    if (!write_profile_file(encodings, out_folder / "mixed.model") ||
        !write_profile_file(languages, out_folder / "language.model")) {
        std::fprintf(stderr, "cannot write the profiles into %s\n", out_folder.c_str());
        return 1;
    }
    return 0;
}

}  // namespace
}  // namespace qelt::tools

int main(int argc, char** argv) {
    // Wrong usage returns 2, while a run that fails for want of text or a failed write returns 1.
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s MAN_ROOT KOREAN_DIC OUT_FOLDER SAMPLE_FOLDER\n", argv[0]);
        return 2;
    }
    return qelt::tools::run(argv[1], argv[2], argv[3], argv[4]);
}
