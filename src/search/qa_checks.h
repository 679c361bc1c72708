#pragma once
// The quality checks of one translated unit of a data file: terms, garbled text, style codes,
// numbers, codes and addresses, sentence-end punctuation, paired marks, length and consistency.
// Every check always runs; the option word of the check tree only decides what is listed.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "project/project_term_matcher.h"
#include "textcore/tokenizer.h"

namespace qelt {

class CDataFile;
class CDictionaryDatabase;
class CProjectFile;

// Check codes, one bit each of the option word QA_OPTION_BITS.
inline constexpr std::uint32_t QA_TERM = 0x1;
inline constexpr std::uint32_t QA_GARBLED_TEXT = 0x4;
inline constexpr std::uint32_t QA_NUMBER = 0x8;
inline constexpr std::uint32_t QA_CODE = 0x10;
inline constexpr std::uint32_t QA_WEB_ADDRESS = 0x20;
inline constexpr std::uint32_t QA_EMAIL_ADDRESS = 0x40;
inline constexpr std::uint32_t QA_SENTENCE_END = 0x80;
inline constexpr std::uint32_t QA_PAIRED_MARK = 0x100;
inline constexpr std::uint32_t QA_CONSISTENCY = 0x200;
inline constexpr std::uint32_t QA_UNTRANSLATED = 0x400;
inline constexpr std::uint32_t QA_LENGTH = 0x800;
inline constexpr std::uint32_t QA_PLACEHOLDER = 0x1000;
inline constexpr std::uint32_t QA_STYLE_CODE_COUNT = 0x2000;

// One problem of a unit.
class CQAProblemRecord {
public:
    explicit CQAProblemRecord(std::uint32_t code) : code(code) {}
    virtual ~CQAProblemRecord() = default;
    virtual const std::u16string& get_message() const = 0;
    // Null when the problem has no detail.
    virtual const std::u16string* get_detail() const { return nullptr; }
    // Whether the other problem says the same thing; the codes are not compared.
    virtual bool is_same(const CQAProblemRecord& other) const = 0;

    std::uint32_t code;
};

class CSimpleQAProblem final : public CQAProblemRecord {
public:
    CSimpleQAProblem(std::uint32_t code, std::u16string message, std::u16string detail = {})
        : CQAProblemRecord(code), message_(std::move(message)), detail_(std::move(detail)) {}

    const std::u16string& get_message() const override { return message_; }
    const std::u16string* get_detail() const override { return detail_.empty() ? nullptr : &detail_; }
    bool is_same(const CQAProblemRecord& other) const override;

private:
    std::u16string message_;
    std::u16string detail_;
};

// A problem whose message and detail (never null) other problems share, as the problems of one
// term do: the texts are made once, not per problem.
class CSharedTextQAProblem final : public CQAProblemRecord {
public:
    CSharedTextQAProblem(std::uint32_t code, std::shared_ptr<const std::u16string> message,
                         std::shared_ptr<const std::u16string> detail)
        : CQAProblemRecord(code), message_(std::move(message)), detail_(std::move(detail)) {}

    const std::u16string& get_message() const override { return *message_; }
    const std::u16string* get_detail() const override { return detail_->empty() ? nullptr : detail_.get(); }
    bool is_same(const CQAProblemRecord& other) const override;

private:
    std::shared_ptr<const std::u16string> message_;
    std::shared_ptr<const std::u16string> detail_;
};

// The problems of one unit, in the order the checks found them.
struct CQAProblemCollection {
    std::size_t record_index = 0;
    std::vector<std::unique_ptr<CQAProblemRecord>> problems;

    void clear() { problems.clear(); }
};

// What the checks keep across the units of one data file: the term matcher, the token buffers,
// the word forms met so far and the translations of every source. One task, one thread.
class CQACheckContext {
public:
    // The dictionaries are searched for terms in this order, then the matcher's own one; they,
    // the project and the file must outlive the context and stay unchanged while it is used.
    CQACheckContext(const CProjectFile& project, const CDataFile& file,
                    std::vector<const CDictionaryDatabase*> dictionaries);

    // Whether the tokens of a translation occur in the target's tokens from some start on, where
    // no claimed token stands; the start and the number of target tokens the match covers.
    bool find_token_sequence(const std::vector<std::string_view>& tokens, const std::vector<TOKEN_KIND>& kinds,
                             std::size_t& start, std::size_t& length);
    // The same from one start.
    bool match_token_sequence_at(const std::vector<std::string_view>& tokens, const std::vector<TOKEN_KIND>& kinds,
                                 std::size_t start, std::size_t& length);

    const CProjectFile& project;
    const CDataFile& file;
    CProjectTermMatcher term_matcher;
    // The current unit's normalised texts and their tokens, trailing blanks dropped.
    std::string source;
    std::string target;
    std::vector<std::string_view> source_tokens;
    std::vector<std::string_view> target_tokens;
    std::vector<TOKEN_KIND> source_kinds;
    std::vector<TOKEN_KIND> target_kinds;
    // The source in the tokens of tokenize_simple, for the term matcher.
    TOKEN_LISTS source_class_tokens;
    // Per target token, whether a term or a number, code or address of the source claimed it.
    std::vector<std::uint8_t> used_target_positions;

    // What the term check reads of a term entry: its source text and, when it has one, its
    // translation normalised and in tokens. Kept per entry for the context's life.
    struct TERM_ENTRY_TEXTS {
        std::string source;
        bool translated = false;
        std::string translation;
        std::vector<std::string_view> tokens;  // of translation
        std::vector<TOKEN_KIND> kinds;
        // What a problem of the term says, naming the source, and shows, naming the translation;
        // shared with the problems, which outlive the context.
        std::shared_ptr<const std::u16string> message;
        std::shared_ptr<const std::u16string> detail;
    };
    const TERM_ENTRY_TEXTS& term_entry_texts(const CDictionaryDatabase& dictionary, const DICTIONARY_ENTRY& entry);
    // The term check's list of the unit's terms, each with its translations at
    // [first_translation, translations_end) of unit_term_translations; kept from unit to unit so
    // that the lists are not allocated again.
    struct UNIT_TERM {
        const TERM_ENTRY_TEXTS* term;
        std::size_t first_translation;
        std::size_t translations_end;
    };
    std::vector<UNIT_TERM> unit_terms;
    std::vector<const TERM_ENTRY_TEXTS*> unit_term_translations;

    // Sets source and target to the record's normalised texts.
    void normalize_unit(std::size_t record);
    // Whether the record's translation folded straight from UTF-8: well-formed throughout.
    bool target_folded_straight = false;
    // Whether another unit with the same normalised source has another normalised translation.
    bool has_other_translation(std::string_view normalized_source, std::string_view normalized_target);

private:
    const std::set<std::string>& word_forms(std::string_view word);
    void build_translations();

    std::map<std::string, std::set<std::string>, std::less<>> word_form_cache_;
    // Held apart, so that the tokens' views stay where they point.
    std::unordered_map<const DICTIONARY_ENTRY*, std::unique_ptr<TERM_ENTRY_TEXTS>> term_entry_texts_;
    // Normalised source of every translated unit -> its first normalised translation, and whether
    // another one differs from it; built on first use, so the consistency of a file costs one pass
    // instead of one per unit.
    // Keys and translations are views into normalized_texts_, which is sized once.
    struct SOURCE_TRANSLATIONS {
        std::string_view first;
        bool several = false;
    };
    std::unordered_map<std::string_view, SOURCE_TRANSLATIONS> translations_;
    bool translations_built_ = false;
    // The normalised texts of each translated record, made for the table and copied for the
    // record's own check, so that no text is normalised twice.
    struct NORMALIZED_TEXTS {
        std::string source;
        std::string target;
        bool target_folded_straight = false;
        bool held = false;
    };
    std::vector<NORMALIZED_TEXTS> normalized_texts_;
};

// Whether two tokens (never empty) are the same text. Short tokens, marks and ideographs mostly
// differ in their last byte, so it is compared first: a full comparison per pair costs a call.
inline bool same_token(std::string_view a, std::string_view b) {
    return a.size() == b.size() && a.back() == b.back() && a == b;
}

// Whether the token is the word form: as written, lower-cased, or lower-cased with a capital first.
bool match_word_form(std::string_view form, std::string_view token);

// The term check: each term of the unit's source whose translations none occur in the target
// adds a problem. Runs on the context's current unit, after the source was matched for terms.
void check_terms(CQACheckContext& context, CQAProblemCollection& problems);

// Checks one unit of the context's file: clears the collection and appends the problems found;
// the number of problems. The caller sets the collection's record index.
std::size_t check_translation_quality(CQACheckContext& context, CQAProblemCollection& problems, std::size_t record);

}  // namespace qelt
