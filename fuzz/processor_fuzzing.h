// Steps that the document-processor fuzz targets share: opening the input bytes as a file,
// translating every unit with its codes carried over in an input-chosen way, and saving the state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "project/file_format_processor.h"
#include "text/language_support.h"

namespace qelt::fuzzing {

// Opens the bytes through a file the processor reads by path; returns the processor's error text.
std::string open_bytes(CFileFormatProcessor& processor, const std::uint8_t* data, std::size_t size,
                       std::uint32_t& options);

// Gives each record a translation. Bits of `choice`: 2 keeps the source's codes, 4 mirrors them
// backwards through the text (otherwise they are dropped), 0x40 leaves the targets empty, 0x80
// adds a stray closing bold code.
void translate_units(const CFileFormatProcessor& processor, std::vector<CTranslationRecord>& records,
                     std::uint8_t choice);

// Renders the preview page, reads each of its pictures back through the preview storage and asks
// the element id of each of its units, as the panel showing the page would.
void render_preview(CFileFormatProcessor& processor, std::size_t unit_count);

// Splits the first units in the middle of their text where the processor allows it, then merges
// each of them with the next.
void split_and_merge(CFileFormatProcessor& processor, std::size_t unit_count);

// The bytes read as a saved state of a new processor; when they are one, its records are made
// and its units split and merged.
template <typename Processor>
void read_bytes_as_state(const std::uint8_t* data, std::size_t size) {
    Processor stored(get_language_support(0));
    std::size_t position = 0;
    if (!stored.load_state(reinterpret_cast<const char*>(data), size, position))
        return;
    std::vector<CTranslationRecord> records;
    stored.get_segments(records);
    split_and_merge(stored, stored.units.size());
}

// The saved state's bytes, or nothing when the processor refused to save.
std::optional<std::string> saved_state(CFileFormatProcessor& processor);

}  // namespace qelt::fuzzing
