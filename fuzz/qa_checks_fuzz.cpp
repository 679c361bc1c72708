// Runs the quality checks over units made of arbitrary bytes: the first byte picks the language
// direction, then one unit per line as "source<TAB>target<TAB>codes<TAB>target codes", each code
// byte one style code. Every unit must be checked to a list of problems with known codes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "project/data_file.h"
#include "project/dictionary_database.h"
#include "project/project_file.h"
#include "search/qa_checks.h"
#include "testing/coded_units_processor.h"

namespace {

// Takes the part before the separator off the front of rest. Without a separator the whole rest is
// returned and rest becomes empty, so fields missing at the end of a line read as empty: the line
// "a" gives the source a and an empty target.
std::string_view next(std::string_view& rest, char separator) {
    const std::size_t end = rest.find(separator);
    const std::string_view part = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    return part;
}

std::vector<qelt::TAG_CODE> codes_of(std::string_view bytes) {
    std::vector<qelt::TAG_CODE> codes;
    for (const char c : bytes) {
        const auto byte = static_cast<std::uint32_t>(static_cast<unsigned char>(c));
        // The byte fills bits 24 to 31, its remainder by 64 bits 18 to 23, and the byte again the
        // lowest eight: 0x41 gives 0x41040041. The cast through unsigned char keeps bytes from
        // 0x80 up from being sign-extended.
        codes.push_back((byte << 24) | ((byte % 64) << 18) | byte);
    }
    return codes;
}

// The projects and the term base live for the whole run: their language supports load once.
struct FUZZ_PROJECTS {
    std::unique_ptr<qelt::CProjectFile> english_chinese = qelt::new_project_file(qelt::PROJECT_TRANSLATION, 2, 1);
    std::unique_ptr<qelt::CProjectFile> chinese_english = qelt::new_project_file(qelt::PROJECT_TRANSLATION, 1, 2);
    qelt::CDynamicDictionaryDatabase terms;
    FUZZ_PROJECTS() {
        // The term is entered in both directions, to suit either project; a word that does not
        // encode is left out.
        for (const auto& [source, translation] : {std::pair("file", "文件"), std::pair("文件", "file")}) {
            qelt::WORD_ID_STRING ids;
            if (terms.encode(ids, source)) terms.entries.emplace_back(qelt::DICTIONARY_TERM_FLAG, 0, ids, translation, "");
        }
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static FUZZ_PROJECTS projects;
    if (size == 0) return 0;
    const qelt::CProjectFile& project = (data[0] & 1) != 0 ? *projects.chinese_english : *projects.english_chinese;
    std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    qelt::CDataFile file;
    auto processor = std::make_unique<qelt::testing::CCodedUnitsProcessor>();
    while (!rest.empty() && file.records.size() < 16) {
        std::string_view line = next(rest, '\n');
        qelt::CTranslationRecord record;
        record.source = next(line, '\t');
        record.target = next(line, '\t');
        // One list is added per record, empty or not, so the processor's codes stay in step with
        // the file's records.
        processor->codes.push_back(codes_of(next(line, '\t')));
        record.target_tags = codes_of(line);
        // Lists of 4, 9 or 14 codes, for instance, set the flag, so the input steers it without a
        // byte of its own.
        record.flags = record.target_tags.size() % 5 == 4 ? qelt::RECORD_TARGET_IS_SOURCE : 0;
        file.records.push_back(std::move(record));
    }
    file.set_processor(std::move(processor));
    qelt::CQACheckContext context(project, file, {&projects.terms});
    // Bits 0 and 2 to 13 are set; a problem with bit 1 alone would abort.
    constexpr std::uint32_t known = 0x3FFD;
    for (std::size_t i = 0; i < file.records.size(); ++i) {
        qelt::CQAProblemCollection problems;
        const std::size_t count = qelt::check_translation_quality(context, problems, i);
        if (count != problems.problems.size()) std::abort();
        for (const auto& problem : problems.problems) {
            // Exactly one bit may be set: for code 4, 4 & 3 is 0 and passes; for code 5, 5 & 4 is
            // 4 and aborts.
            if ((problem->code & known) == 0 || (problem->code & (problem->code - 1)) != 0) std::abort();
            if (problem->get_message().empty()) std::abort();
        }
    }
    return 0;
}
