// A decompressed StarDict archive: tar members, .ifo, .idx, .syn and the gzip member of the text,
// then lookups of every headword and synonym.
#include <cstddef>
#include <cstdint>
#include <string>

#include "dictionary/stardict_archive.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qelt::CStarDict_TarFormat info;
    info.read_info(data, size);
    qelt::CStarDict_TarFormat dictionary;
    if (!dictionary.load(data, size)) return 0;
    dictionary.sort_for_lookup();
    for (const qelt::STARDICT_ENTRY& entry : dictionary.index()) dictionary.lookup(entry.headword);
    for (const qelt::STARDICT_SYNONYM& synonym : dictionary.synonyms()) dictionary.lookup(synonym.synonym);
    return 0;
}
