// Alignment runs and re-splitting over arbitrary records and marks: the regions come from the
// records' marks as the grid computes them. Checks that fixed heads stay, that no text is lost by
// a run, and that runs never read outside the records.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "align/align_marks.h"
#include "align/alignment_run.h"
#include "text/language_support.h"
#include "textcore/spacing.h"

namespace {

constexpr std::size_t kMaxRecords = 40;

// The non-blank texts of a side, in order, without their white space.
std::string squeezed(const std::vector<qelt::CSentenceRecord>& records, bool target) {
    std::string all;
    for (const qelt::CSentenceRecord& record : records) {
        for (const char c : target ? record.target : record.source) {
            if (c != ' ' && c != '\t' && c != '\r' && c != '\n') all.push_back(c);
        }
    }
    return all;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::uint8_t mode = data[0];
    std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    qelt::CAlignFile file;
    while (!text.empty() && file.pairs.size() < kMaxRecords) {
        qelt::CSentenceRecord record;
        static constexpr std::uint32_t marks[] = {0, 0, 0, qelt::ALIGN_LINKED, qelt::ALIGN_CONFIRMED, qelt::ALIGN_ERROR,
                                                  qelt::ALIGN_CONFIRMED | qelt::ALIGN_ERROR, 0x11};
        record.flags = marks[static_cast<unsigned char>(text[0]) % 8];
        text.remove_prefix(1);
        const std::size_t source_end = std::min(text.find('\0'), text.size());
        record.source = std::string(text.substr(0, source_end));
        text.remove_prefix(std::min(source_end + 1, text.size()));
        const std::size_t target_end = std::min(text.find('\0'), text.size());
        record.target = std::string(text.substr(0, target_end));
        text.remove_prefix(std::min(target_end + 1, text.size()));
        file.pairs.push_back(std::move(record));
    }
    const std::vector<qelt::CSentenceRecord> before = file.pairs;
    std::vector<qelt::ALIGN_REGION> regions = (mode & 1) != 0
                                                  ? qelt::get_all_regions(file.pairs)
                                                  : std::vector<qelt::ALIGN_REGION>{qelt::get_region_at(file.pairs, mode % 7)};
    if ((mode & 2) == 0) {
        qelt::align_region_records(file, regions, nullptr, (mode >> 2) & 3);
        // Aligning moves texts between records but keeps every one of them.
        if (squeezed(file.pairs, false) != squeezed(before, false) || squeezed(file.pairs, true) != squeezed(before, true))
            std::abort();
    } else {
        const qelt::CLanguageSupport& english = *qelt::get_language_support(2);
        const qelt::CLanguageSupport& chinese = *qelt::get_language_support(1);
        if (auto split = qelt::resegment_regions(file.pairs, english, chinese, regions, (mode & 4) != 0))
            file.pairs = std::move(*split);
    }
    // Fixed records at the heads of the regions are where they were, unchanged.
    for (const qelt::ALIGN_REGION& region : qelt::get_all_regions(before)) {
        if (!qelt::is_fixed(before[region.first])) continue;
        bool found = false;
        for (const qelt::CSentenceRecord& record : file.pairs) found = found || record == before[region.first];
        if (!found) std::abort();
    }
    return 0;
}
