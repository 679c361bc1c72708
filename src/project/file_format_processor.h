#pragma once
// The interface of a document processor as the data file that owns it uses it. Processors of
// every document kind implement it above this folder and register their factories here, so a
// project can rebuild the processor of a stored data file by its FILE_FORMAT_ID.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "project/translation_record.h"

namespace qelt {

class CDataFile;
class CLanguageSupport;

using FILE_FORMAT_ID = std::uint16_t;
inline constexpr FILE_FORMAT_ID FILE_FORMAT_TEXT = 1;
inline constexpr FILE_FORMAT_ID FILE_FORMAT_DOCX = 2;
inline constexpr FILE_FORMAT_ID FILE_FORMAT_XLSX = 3;
inline constexpr FILE_FORMAT_ID FILE_FORMAT_PPTX = 4;

inline bool is_file_format_id(std::uint16_t value) { return value >= FILE_FORMAT_TEXT && value <= FILE_FORMAT_PPTX; }

// Preview element ids that a split or merge changed, for the preview to refresh.
using PREVIEW_ELEMENT_IDS = std::set<std::string>;

// Unit indices are 0-based; an index below 0 or not below the unit count is out of range, and
// every query answers it with an empty or false result.
class CFileFormatProcessor {
public:
    CFileFormatProcessor(CLanguageSupport* language, FILE_FORMAT_ID format_id)
        : language(language), format_id(format_id) {}
    virtual ~CFileFormatProcessor() = default;
    CFileFormatProcessor(const CFileFormatProcessor&) = delete;
    CFileFormatProcessor& operator=(const CFileFormatProcessor&) = delete;

    CLanguageSupport* language;  // the project's source language, not owned; may be null
    FILE_FORMAT_ID format_id;
    CDataFile* owner = nullptr;  // the data file holding the processor, not owned

    // Clears the vector and appends one new record per unit, ids from 1 in document order.
    virtual std::size_t get_segments(std::vector<CTranslationRecord>& records) = 0;
    // Restores the processor from its saved state at the position and moves the position past it.
    virtual bool load_state(const char* buffer, std::size_t end, std::size_t& position) = 0;
    // Steps the position over a saved state without building the document.
    virtual bool skip_state(const char* buffer, std::size_t end, std::size_t& position) = 0;
    virtual bool save_state(std::FILE* stream) = 0;
    // An independent processor with the same document, options and units, or null.
    virtual std::unique_ptr<CFileFormatProcessor> clone() const { return nullptr; }
    // The container in which the unit starts; two units share a paragraph when these are equal.
    virtual const void* get_unit_location(int unit) const = 0;
    virtual bool split_unit(int /*unit*/, std::size_t /*position*/, PREVIEW_ELEMENT_IDS& /*changed*/) {
        return false;
    }
    virtual bool merge_units(int /*unit*/, PREVIEW_ELEMENT_IDS& /*changed*/) { return false; }
    virtual bool can_merge_units(int /*unit*/) const { return false; }
    virtual bool can_split_unit(int /*unit*/, std::size_t /*position*/) const { return false; }
    // The unit's UTF-8 text without its codes.
    virtual std::string get_unit_text(int unit) const = 0;
    // Clears the vector and fills it with the unit's style codes in text order.
    virtual std::size_t get_unit_tags(std::vector<TAG_CODE>& tags, int /*unit*/) const {
        tags.clear();
        return 0;
    }
};

using FORMAT_PROCESSOR_FACTORY = std::unique_ptr<CFileFormatProcessor> (*)(CLanguageSupport* language);

// Installs the factory of one document kind (an empty factory removes it). The start-up list
// registers every processor before a project is read.
void register_format_processor_factory(FILE_FORMAT_ID format_id, FORMAT_PROCESSOR_FACTORY factory);

// A new empty processor of the kind, or null when the id is unknown or has no factory.
std::unique_ptr<CFileFormatProcessor> new_format_processor(FILE_FORMAT_ID format_id, CLanguageSupport* language);

}  // namespace qelt
