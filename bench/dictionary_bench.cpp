// The reference dictionaries and the rule dictionary on their hot paths:
// - opening a StarDict archive (tar in bzip2, the text as a gzip member) with its peak memory
//   against the tar size plus the text size; the archive comes from bench/stardict_reference_times.sh,
//   which repacks Debian's stardict-xmlittre and times bzip2 -dc and gzip -dc for comparison;
// - the page of a word with its other forms, as the view asks for it;
// - 200 general rules over a 30-word sentence, run at every move to a sentence.
//   QELT_STARDICT_ARCHIVE=<archive.tar.bz2> build/bin/qelt_dictionary_bench

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "dictionary/regex_rules.h"
#include "dictionary/stardict_dictionary.h"
#include "memory_measurement.h"

namespace qelt {
namespace {

constexpr std::uint16_t kFrench = 7;

const char* archive_path() {
    return std::getenv("QELT_STARDICT_ARCHIVE");
}

std::size_t decompressed_tar_size(const char* path) {
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) return 0;
    std::vector<std::uint8_t> tar;
    CInflateBudget budget(0, {0, stardict_inflate_limits.cap, stardict_inflate_limits.cap});
    read_bzip2_file(file, tar, budget);
    std::fclose(file);
    return tar.size();
}

void BM_OpenStarDictArchive(benchmark::State& state) {
    const char* path = archive_path();
    if (path == nullptr) {
        state.SkipWithError("QELT_STARDICT_ARCHIVE names no archive");
        return;
    }
    const std::size_t tar_size = decompressed_tar_size(path);
    std::size_t text_size = 0;
    std::size_t peak = 0;
    for (auto _ : state) {
        const std::size_t before = bench::start_memory_measurement();
        CStarDict_Bz2Format dictionary;
        if (!dictionary.load_archive(path)) {
            state.SkipWithError("the archive does not load");
            return;
        }
        text_size = dictionary.dictionary_data().size();
        peak = std::max(peak, bench::peak_resident_bytes() - before);
    }
    state.counters["tar_MB"] = static_cast<double>(tar_size) / 1e6;
    state.counters["text_MB"] = static_cast<double>(text_size) / 1e6;
    state.counters["peak_MB"] = static_cast<double>(peak) / 1e6;
    state.counters["peak_per_tar_plus_text"] = static_cast<double>(peak) / static_cast<double>(tar_size + text_size);
}
BENCHMARK(BM_OpenStarDictArchive)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);

// Every 97th headword, as a user would select words across the alphabet.
std::vector<std::string> sample_words(const char* path) {
    CStarDict_Bz2Format dictionary;
    dictionary.load_archive(path);
    std::vector<std::string> words;
    for (std::size_t at = 0; at < dictionary.index().size(); at += 97)
        words.emplace_back(dictionary.index()[at].headword);
    return words;
}

void BM_LookupWithFormsAndPage(benchmark::State& state) {
    const char* path = archive_path();
    if (path == nullptr) {
        state.SkipWithError("QELT_STARDICT_ARCHIVE names no archive");
        return;
    }
    REFERENCE_DICTIONARY_INFO info;
    info.flags = REFERENCE_DICTIONARY_STARDICT;
    info.language = kFrench;
    info.location = path;
    const auto dictionary = make_stardict_dictionary(info);
    const std::vector<std::string> words = sample_words(path);
    if (!dictionary->open() || words.empty()) {
        state.SkipWithError("the archive does not load");
        return;
    }
    std::size_t next = 0;
    std::size_t page_bytes = 0;
    for (auto _ : state) {
        const std::string& word = words[next++ % words.size()];
        const auto request = dictionary->make_request("dict/", 1, word);
        const auto page = dictionary->get_resource(1, "index/" + *escape_url_browser_mode(word));
        page_bytes += page ? page->content.size() : 0;
        benchmark::DoNotOptimize(request);
    }
    state.counters["page_bytes"] = benchmark::Counter(static_cast<double>(page_bytes), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_LookupWithFormsAndPage)->Unit(benchmark::kMicrosecond)->Repetitions(3);

// Numbers with units, codes with prefixes, dates and versions: the kinds of rule users write.
CRegexRuleTable::RULE_LIST general_rules(int count) {
    static const std::u16string units[] = {u"kg", u"mm", u"cm", u"km", u"ml", u"MB", u"GHz", u"kW", u"h", u"°C"};
    CRegexRuleTable::RULE_LIST rules;
    for (int i = 0; i < count; ++i) {
        CRegexRuleTable::CRuleRecord rule;
        const std::u16string n(1, static_cast<char16_t>(u'A' + i % 26));
        const std::u16string m(1, static_cast<char16_t>(u'A' + i / 26));
        switch (i % 4) {
        case 0: rule.pattern = u"\\b[0-9]+(\\.[0-9]+)?\\s*" + units[i / 4 % 10] + u"\\b"; break;
        case 1: rule.pattern = u"\\b" + n + m + u"-[0-9]{2,6}\\b"; break;
        case 2: {
            const std::u16string separator(1, u"-/."[i / 4 % 3]);
            rule.pattern = u"\\b" + n + u"(19|20)[0-9]{2}" + separator + u"[01][0-9]" + separator + u"[0-3][0-9]\\b";
            break;
        }
        default: rule.pattern = u"\\bv[0-9]+\\.[0-9]+\\." + n + u"\\b"; break;
        }
        rule.target = u"$&";
        rule.compile();
        append_rule(rules, rule);
    }
    return rules;
}

void BM_GeneralRulesOnASentence(benchmark::State& state) {
    const CRegexRuleTable::RULE_LIST rules = general_rules(200);
    const std::u16string sentence =
        u"Order AB-1234 of 2024-01-02 weighs 12.5 kg and measures 300 mm, so the v2.7.A unit that draws 3 kW "
        u"ships with code ZQ-88 before the end of March to warehouse";
    for (auto _ : state) {
        CDynamicDictionaryDatabase terms;
        benchmark::DoNotOptimize(apply_regex_rules(rules, terms, sentence));
    }
}
BENCHMARK(BM_GeneralRulesOnASentence)->Unit(benchmark::kMicrosecond)->Repetitions(3);

}  // namespace
}  // namespace qelt
