#pragma once
// The memory search ("记忆库搜索"): the sentence pairs of every memory of a project whose source
// holds the source expression and whose target holds the target expression, each pair listed
// once, with the stretches the expressions matched. The memories are searched in a fixed order:
// the memories of the data files in folder order, the project memory, the reference memories.

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qelt {

class CDynamicTMDatabase;
class CFolder;
class CProjectFile;
class CRtfBuilder;
class CTaskProgress;
class CTMSearchExpression;
class CTMWordIndex;
class CTranslationMemoryDatabase;

inline constexpr const char* TM_SEARCH_NO_CONDITION = "搜索条件未输入。";
inline constexpr const char* TM_SEARCH_TOO_LONG = "搜索表达式太长。";
inline constexpr const char* TM_SEARCH_NOTHING_TO_SEARCH = "搜索表达式中没有可搜索的内容。";
// A search stops once it has found this many pairs.
inline constexpr std::size_t TM_SEARCH_HIT_LIMIT = 1000;
// A search run as a task looks whether it is asked to stop after each memory and after this many
// records.
inline constexpr std::size_t TM_SEARCH_STOP_INTERVAL = 4096;

// Start and length in UTF-16 units of the text they belong to.
struct MATCH_SPAN {
    std::uint64_t start = 0;
    std::uint64_t length = 0;
    bool operator==(const MATCH_SPAN&) const = default;
};

struct TM_SEARCH_MATCH_INFO {
    std::u16string source;
    std::u16string target;
    std::string note;
    std::vector<MATCH_SPAN> source_spans;  // empty without a source expression
    std::vector<MATCH_SPAN> target_spans;
};

// One search over the memories of a project. It reads the project's editable memories under
// their shared lock, so it may run on a worker while the windows look up other records.
class CTMSearch {
public:
    explicit CTMSearch(CProjectFile& project) : project_(project) {}

    // Replaces the hits with those of the two expressions (either may be empty, not both; blanks
    // at their ends do not count). The message to show, empty when there is none; when both
    // expressions are empty the hits stay as they were. A stop asked through the progress ends
    // the search early, keeping the hits found until then, without a message.
    std::string run_search(std::u16string_view source, std::u16string_view target, bool phrase,
                           const CTaskProgress* progress = nullptr);

    const std::vector<TM_SEARCH_MATCH_INFO>& hits() const { return hits_; }

private:
    struct QUERIES {
        CTMSearchExpression* source = nullptr;
        CTMSearchExpression* target = nullptr;
    };
    int search_folder(const CFolder& folder, const QUERIES& queries);
    // With a word index, only the records it gives and those added after its build are read.
    template <typename Memory>
    int search_records(const Memory& memory, const QUERIES& queries, const CTMWordIndex* index);
    // MEMORY_SEARCHED, or HIT_LIMIT_REACHED once the record's pair fills the list.
    template <typename Memory, typename Record>
    int search_record(const Memory& memory, const Record& record, const QUERIES& queries);
    int search_memory(const CDynamicTMDatabase& memory, const QUERIES& queries, const CTMWordIndex* index = nullptr);
    int search_reference_memory(const CTranslationMemoryDatabase& memory, const QUERIES& queries);
    // Whether the list can take more hits.
    bool add_hit(TM_SEARCH_MATCH_INFO&& hit);
    // Counts records read or passed over; true when a stop was asked for and a check falls among them.
    bool count_records(std::size_t count);
    bool stop_requested() const;

    CProjectFile& project_;
    std::vector<TM_SEARCH_MATCH_INFO> hits_;
    std::set<std::pair<std::u16string, std::u16string>> seen_pairs_;
    const CTaskProgress* progress_ = nullptr;
    std::size_t records_read_ = 0;
    // The regular-expression engine's message for a record it gave up on, shown once per search.
    std::string engine_message_;
};

// The RTF of a result cell: the text with its spans in bold.
const char* build_memory_search_cell(CRtfBuilder& builder, std::u16string_view text,
                                     const std::vector<MATCH_SPAN>& spans, std::string& out);

}  // namespace qelt
