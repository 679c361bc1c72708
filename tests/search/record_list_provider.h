/*
 * The getters hand out copies of the stored fields, and the setters share one compare-and-store
 * helper whose result says whether the value changed. Records are reached by index through at(),
 * so an index past the end throws instead of reading stray memory.
 */
#pragma once
// Records in memory behind the search provider interface, with a count of the text writes, so that
// a test sees what a search found and how a commit wrote.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "search/content_provider.h"

namespace qelt {

struct RECORD {
    std::string source;
    std::string target;
    std::vector<TAG_CODE> source_tags;
    std::vector<TAG_CODE> target_tags;
};

class CRecordListProvider final : public CSearchAndReplaceContentProvider {
public:
    explicit CRecordListProvider(std::vector<RECORD> records) : records(std::move(records)) {}

    std::uint64_t size() const override { return records.size(); }
    bool set_source_text(std::uint64_t i, const std::string& text) override {
        // The call is counted before the comparison, so writing "a" over "a" returns false and
        // still adds one. A count of 0 therefore proves that no text write was even tried.
        ++text_writes;
        return change(records.at(i).source, text);
    }
    bool set_target_text(std::uint64_t i, const std::string& text) override {
        ++text_writes;
        return change(records.at(i).target, text);
    }
    std::string get_source_text(std::uint64_t i) const override { return records.at(i).source; }
    std::string get_target_text(std::uint64_t i) const override { return records.at(i).target; }
    std::vector<TAG_CODE> get_source_tags(std::uint64_t i) const override { return records.at(i).source_tags; }
    std::vector<TAG_CODE> get_target_tags(std::uint64_t i) const override { return records.at(i).target_tags; }
    // Writes of codes stay out of text_writes, so a commit that rewrites a text and its codes
    // counts as one write.
    bool set_target_tags(std::uint64_t i, const std::vector<TAG_CODE>& tags) override {
        return change(records.at(i).target_tags, tags);
    }

    std::vector<RECORD> records;
    int text_writes = 0;

private:
    template <typename Value>
    static bool change(Value& stored, const Value& value) {
        if (stored == value) return false;
        stored = value;
        return true;
    }
};

}  // namespace qelt
