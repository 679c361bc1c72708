/*
 * Sorts analysed sentences into bands by similarity, sums characters and percentages per band, and
 * turns chosen bands into a new data file. compute_bands fills the MATCH_BANDS that both
 * band_report_rows and gather_export_records read. The bands hold only indices, so
 * export_match_records must get the same, unchanged record vector they were computed from.
 */
#include "pretranslate/band_report.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "formats/text/txt_format_processor.h"
#include "project/data_file.h"

namespace qelt {
namespace {

constexpr std::array<const char*, MATCH_BAND_COUNT> band_texts = {"100%",      "95% ~ 99%", "85% ~ 94%",
                                                                  "75% ~ 84%", "50% ~ 74%", "不匹配"};
constexpr std::array<double, MATCH_BAND_COUNT - 1> band_bounds = {1.0, 0.95, 0.85, 0.75, 0.5};

void set_percentages(MATCH_BANDS& bands) {
    std::uint64_t total = 0;
    for (const MATCH_BAND& band : bands) total += band.characters;
    // Without characters the percentages keep their initial 0, and the division below is not
    // reached.
    if (total == 0) return;
    const double factor = 100.0 / static_cast<double>(total);
    std::int32_t others = 0;
    for (std::size_t b = 0; b + 1 < MATCH_BAND_COUNT; ++b) {
        bands[b].percent = static_cast<std::int32_t>(static_cast<double>(bands[b].characters) * factor + 0.5);
        others += bands[b].percent;
    }
    MATCH_BAND& unmatched = bands[MATCH_BAND_COUNT - 1];
    // The last band takes what the rounded others leave, so the column normally adds up to 100.
    // Rounding can overshoot: 197, 1, 1 and 1 characters give 99 + 1 + 1 = 101 before the last
    // band, which then gets 0. An empty last band also stays at 0, so three equal bands show 33%
    // each and not a stray 1%.
    unmatched.percent = (others > 100 || unmatched.characters == 0) ? 0 : 100 - others;
}

}  // namespace

std::size_t band_of_similarity(double similarity) {
    for (std::size_t b = 0; b < band_bounds.size(); ++b) {
        // The raw value is compared without rounding: 0.946 falls in the 85% band.
        if (similarity >= band_bounds[b]) return b;
    }
    return MATCH_BAND_COUNT - 1;
}

MATCH_BANDS compute_bands(const std::vector<MATCH_ANALYSIS_RECORD>& records) {
    MATCH_BANDS bands;
    for (std::uint64_t i = 0; i < records.size(); ++i) {
        MATCH_BAND& band = bands[band_of_similarity(records[i].similarity)];
        band.members.push_back(i);
        band.characters += records[i].characters;
    }
    // Needs the character sums of all bands, so it runs after the loop.
    set_percentages(bands);
    return bands;
}

std::array<BAND_REPORT_ROW, BAND_REPORT_ROWS> band_report_rows(const MATCH_BANDS& bands) {
    std::array<BAND_REPORT_ROW, BAND_REPORT_ROWS> rows;
    std::uint64_t sentences = 0;
    std::uint64_t characters = 0;
    for (std::size_t b = 0; b < MATCH_BAND_COUNT; ++b) {
        rows[b] = {band_texts[b], std::to_string(bands[b].members.size()), std::to_string(bands[b].characters),
                   std::to_string(bands[b].percent) + "%"};
        sentences += bands[b].members.size();
        characters += bands[b].characters;
    }
    rows[BAND_TOTAL_ROW] = {"总计", std::to_string(sentences), std::to_string(characters), "100%"};
    return rows;
}

bool compare_match_records(const MATCH_ANALYSIS_RECORD& a, const MATCH_ANALYSIS_RECORD& b) {
    // A similarity that is not a number compares false with everything, which is no ordering a
    // sort may rely on: it goes below every number.
    const bool a_number = !std::isnan(a.similarity);
    const bool b_number = !std::isnan(b.similarity);
    if (a_number != b_number) return a_number;
    // Two NaNs are unequal to each other, so without the a_number test they would skip the text
    // order below.
    if (a_number && a.similarity != b.similarity) return a.similarity > b.similarity;
    // std::string compares through char_traits<char>, which orders bytes as unsigned.
    return a.text < b.text;
}

std::string match_percent_note(double similarity) {
    const double percent = std::floor(similarity * 100.0 + 0.5);
    // Written as a negation so that NaN also returns here, before the integer cast. 0.496 rounds
    // to 50 and gives "50%", 0.494 gives nothing.
    if (!(percent >= 50.0)) return {};
    return std::to_string(static_cast<std::int64_t>(percent)) + "%";
}

std::vector<std::uint64_t> gather_export_records(const MATCH_BANDS& bands,
                                                 const std::array<bool, BAND_REPORT_ROWS>& ticked,
                                                 std::size_t record_count) {
    std::vector<std::uint64_t> gathered;
    if (ticked[BAND_TOTAL_ROW]) {
        for (std::uint64_t i = 0; i < record_count; ++i) gathered.push_back(i);
        // Returning here keeps bands ticked beside the total from adding their records twice.
        return gathered;
    }
    for (std::size_t b = 0; b < MATCH_BAND_COUNT; ++b) {
        if (ticked[b]) gathered.insert(gathered.end(), bands[b].members.begin(), bands[b].members.end());
    }
    return gathered;
}

std::unique_ptr<CDataFile> export_match_records(CLanguageSupport* language,
                                                const std::vector<MATCH_ANALYSIS_RECORD>& records,
                                                const std::vector<std::uint64_t>& gathered, std::u16string name) {
    std::vector<const MATCH_ANALYSIS_RECORD*> sorted;
    sorted.reserve(gathered.size());
    for (const std::uint64_t i : gathered) sorted.push_back(&records[i]);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const MATCH_ANALYSIS_RECORD* a, const MATCH_ANALYSIS_RECORD* b) {
                         return compare_match_records(*a, *b);
                     });
    std::vector<TEXT_TRIPLE> triples;
    const MATCH_ANALYSIS_RECORD* last = nullptr;
    for (const MATCH_ANALYSIS_RECORD* record : sorted) {
        // Only neighbours are compared. Equal texts with equal similarity sort together; with
        // different similarities another text may stand between them, and both stay. Of neighbours
        // the first, more similar one is kept.
        if (last != nullptr && last->text == record->text) continue;
        last = record;
        triples.push_back({match_percent_note(record->similarity), std::string(), record->text});
    }
    std::unique_ptr<CDataFile> file = new_text_data_file(language, triples);
    if (file != nullptr) file->name = std::move(name);
    return file;
}

}  // namespace qelt
