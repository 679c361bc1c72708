// Steps that the document-processor fuzz targets share: opening the input bytes as a file,
// translating every unit with its codes carried over in an input-chosen way, and saving the state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "project/file_format_processor.h"

namespace qelt::fuzzing {

// Opens the bytes through a file the processor reads by path; returns the processor's error text.
std::string open_bytes(CFileFormatProcessor& processor, const std::uint8_t* data, std::size_t size,
                       std::uint32_t& options);

// Gives each record a translation. Bits of `choice`: 2 keeps the source's codes, 4 mirrors them
// backwards through the text (otherwise they are dropped), 0x40 leaves the targets empty, 0x80
// adds a stray closing bold code.
void translate_units(const CFileFormatProcessor& processor, std::vector<CTranslationRecord>& records,
                     std::uint8_t choice);

// The saved state's bytes, or nothing when the processor refused to save.
std::optional<std::string> saved_state(CFileFormatProcessor& processor);

}  // namespace qelt::fuzzing
