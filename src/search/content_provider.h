#pragma once
// Search and replace sees numbered records with a source text, a target text and style codes,
// whatever keeps them: a data file, an alignment file, the project dictionary, the project memory
// or a group of these under one numbering. A provider decides what may change and remembers what
// did; its caller saves the changes into the store afterwards.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "project/tag_code.h"

namespace qelt {

class CAlignFile;
class CBaseFile;
class CDataFile;
class CDynamicDictionaryDatabase;
class CDynamicTMDatabase;
class CProjectFile;

// Kinds of collect_providers.
inline constexpr int PROVIDER_KIND_DATA_FILE = 1;

class CSearchAndReplaceContentProvider {
public:
    virtual ~CSearchAndReplaceContentProvider() = default;

    virtual std::uint64_t size() const = 0;
    // The set operations return true only when the stored value really changed; every operation
    // answers an index out of range with false or an empty value.
    virtual bool set_source_text(std::uint64_t index, const std::string& text) = 0;
    virtual bool set_target_text(std::uint64_t index, const std::string& text) = 0;
    virtual std::string get_source_text(std::uint64_t index) const = 0;
    virtual std::string get_target_text(std::uint64_t index) const = 0;
    virtual std::vector<TAG_CODE> get_source_tags(std::uint64_t index) const;
    virtual std::vector<TAG_CODE> get_target_tags(std::uint64_t index) const;
    virtual bool set_source_tags(std::uint64_t index, const std::vector<TAG_CODE>& tags);
    virtual bool set_target_tags(std::uint64_t index, const std::vector<TAG_CODE>& tags);
    // For callers; the set operations refuse locked records themselves.
    virtual bool is_source_locked(std::uint64_t index) const;
    virtual bool is_target_locked(std::uint64_t index) const;
    // Marks the store changed where the store has such a mark; whether anything changed.
    virtual bool commit();
    // Appends the providers of the kind, this one or those inside it.
    virtual void collect_providers(std::vector<CSearchAndReplaceContentProvider*>& providers, int kind);

    bool source_read_only = false;  // no source replacement can be prepared
    bool modified = false;
};

// Records of a data file. Source texts never change here; locked records keep their target.
class CSearchAndReplaceDataFileProvider final : public CSearchAndReplaceContentProvider {
public:
    explicit CSearchAndReplaceDataFileProvider(CDataFile& file);

    std::uint64_t size() const override;
    bool set_source_text(std::uint64_t index, const std::string& text) override;
    bool set_target_text(std::uint64_t index, const std::string& text) override;
    std::string get_source_text(std::uint64_t index) const override;
    std::string get_target_text(std::uint64_t index) const override;
    std::vector<TAG_CODE> get_target_tags(std::uint64_t index) const override;
    bool set_source_tags(std::uint64_t index, const std::vector<TAG_CODE>& tags) override;
    bool set_target_tags(std::uint64_t index, const std::vector<TAG_CODE>& tags) override;
    bool is_source_locked(std::uint64_t index) const override;
    bool is_target_locked(std::uint64_t index) const override;
    bool commit() override;
    void collect_providers(std::vector<CSearchAndReplaceContentProvider*>& providers, int kind) override;

    CDataFile& file() const { return file_; }
    // Records whose target text changed, ascending, each once; their memory entries need updating.
    const std::vector<std::uint64_t>& changed_records() const { return changed_records_; }

private:
    bool is_locked(std::uint64_t index) const;

    CDataFile& file_;
    std::vector<std::uint64_t> changed_records_;
};

// Sentence pairs of an alignment file; both sides can change.
class CSearchAndReplaceAlignFileProvider final : public CSearchAndReplaceContentProvider {
public:
    explicit CSearchAndReplaceAlignFileProvider(CAlignFile& file) : file_(file) {}

    std::uint64_t size() const override;
    bool set_source_text(std::uint64_t index, const std::string& text) override;
    bool set_target_text(std::uint64_t index, const std::string& text) override;
    std::string get_source_text(std::uint64_t index) const override;
    std::string get_target_text(std::uint64_t index) const override;
    bool commit() override;

private:
    CAlignFile& file_;
};

// Changes to a store that cannot take them while the search runs (its entries are encoded): the
// new texts wait in working copies, by record index, until the caller applies them.
class CWorkingCopyProvider : public CSearchAndReplaceContentProvider {
public:
    using WORKING_COPIES = std::map<std::size_t, std::pair<std::string, std::string>>;

    bool set_source_text(std::uint64_t index, const std::string& text) override;
    bool set_target_text(std::uint64_t index, const std::string& text) override;
    std::string get_source_text(std::uint64_t index) const override;
    std::string get_target_text(std::uint64_t index) const override;
    bool commit() override { return modified; }

    // (source text, target text) of every record written to, in the form apply_edits takes.
    const WORKING_COPIES& working_copies() const { return copies_; }
    // Where a record stands once the copies are applied, which deletes the records of copies with
    // an empty side: its index less the deleted records before it, -1 when it was deleted itself.
    std::int64_t index_after_apply(std::size_t index) const;

protected:
    virtual std::string stored_source_text(std::size_t index) const = 0;
    virtual std::string stored_target_text(std::size_t index) const = 0;

private:
    bool set_text(std::uint64_t index, const std::string& text, bool source);

    WORKING_COPIES copies_;
};

class CSearchAndReplaceDictionaryProvider final : public CWorkingCopyProvider {
public:
    explicit CSearchAndReplaceDictionaryProvider(const CDynamicDictionaryDatabase& dictionary)
        : dictionary_(dictionary) {}
    std::uint64_t size() const override;

private:
    std::string stored_source_text(std::size_t index) const override;
    std::string stored_target_text(std::size_t index) const override;

    const CDynamicDictionaryDatabase& dictionary_;
};

class CSearchAndReplaceTranslationMemoryProvider final : public CWorkingCopyProvider {
public:
    explicit CSearchAndReplaceTranslationMemoryProvider(const CDynamicTMDatabase& memory) : memory_(memory) {}
    std::uint64_t size() const override;

private:
    std::string stored_source_text(std::size_t index) const override;
    std::string stored_target_text(std::size_t index) const override;

    const CDynamicTMDatabase& memory_;
};

// Several providers under one numbering: each child's records follow those of the children
// before it. The children belong to the caller.
class CGroupSearchAndReplaceContentProvider final : public CSearchAndReplaceContentProvider {
public:
    // Appends a child whose records are numbered from the group's current size on.
    void add(CSearchAndReplaceContentProvider& child);
    bool empty() const { return entries_.empty(); }

    std::uint64_t size() const override;
    bool set_source_text(std::uint64_t index, const std::string& text) override;
    bool set_target_text(std::uint64_t index, const std::string& text) override;
    std::string get_source_text(std::uint64_t index) const override;
    std::string get_target_text(std::uint64_t index) const override;
    std::vector<TAG_CODE> get_source_tags(std::uint64_t index) const override;
    std::vector<TAG_CODE> get_target_tags(std::uint64_t index) const override;
    bool set_source_tags(std::uint64_t index, const std::vector<TAG_CODE>& tags) override;
    bool set_target_tags(std::uint64_t index, const std::vector<TAG_CODE>& tags) override;
    bool is_source_locked(std::uint64_t index) const override;
    bool is_target_locked(std::uint64_t index) const override;
    bool commit() override;
    void collect_providers(std::vector<CSearchAndReplaceContentProvider*>& providers, int kind) override;

private:
    // The child that holds the index and the index within it; null without children.
    std::pair<CSearchAndReplaceContentProvider*, std::uint64_t> route(std::uint64_t index) const;

    std::vector<std::pair<std::uint64_t, CSearchAndReplaceContentProvider*>> entries_;
};

// The provider of a node of the project tree, or null when it has no records: a group for a
// folder, built from its children. Every provider made goes into the list, children before
// their group.
CSearchAndReplaceContentProvider* build_content_provider(
    std::vector<std::unique_ptr<CSearchAndReplaceContentProvider>>& providers, CBaseFile& node);

// Brings the data file's embedded memory up to date with the changed records' texts, under the
// project's memory lock.
void hand_modified_records_to_project(CProjectFile& project, CDataFile& file, const std::vector<std::uint64_t>& records);

}  // namespace qelt
