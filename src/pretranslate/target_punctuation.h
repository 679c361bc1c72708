#pragma once
// Translations rebuilt from memory words carry half-width punctuation; a Simplified Chinese
// project turns it full-width unless its option says not to.

namespace qelt {

class CProjectFile;

bool converts_memory_punctuation(const CProjectFile& project);

}  // namespace qelt
