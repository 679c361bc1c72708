/*
 * Tests the project's target language and one option bit; the bit can only switch the conversion
 * off, never on.
 */
#include "pretranslate/target_punctuation.h"

#include <cstdint>

#include "project/project_file.h"

namespace qelt {
namespace {

constexpr std::uint16_t simplified_chinese = 1;

}  // namespace

bool converts_memory_punctuation(const CProjectFile& project) {
    return project.target_language == simplified_chinese && (project.options & PROJECT_NO_HALF_WIDTH_CONVERSION) == 0;
}

}  // namespace qelt
