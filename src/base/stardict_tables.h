#pragma once
// Fields of StarDict ".ifo" files, the entry types the reader accepts, and the maps from
// legacy phonetic-font transcriptions to IPA.

#include <boost/regex.hpp>

#include <map>
#include <set>
#include <string>
#include <string_view>

namespace qelt {

// Group 1 of each pattern is the field's value: everything after "=" up to the line's end.
struct STARDICT_IFO_PATTERNS {
    boost::regex bookname;
    boost::regex wordcount;
    boost::regex synwordcount;
    boost::regex sametypesequence;
};
const STARDICT_IFO_PATTERNS& stardict_ifo_patterns();

// The "sametypesequence" values a dictionary may have.
const std::set<std::string, std::less<>>& stardict_text_types();

// A font in which ASCII bytes stand for IPA symbols: byte -> UTF-8 IPA text.
const std::map<signed char, std::string_view>& phonetic_byte_map();
// A font whose characters stand for IPA symbols: code point -> UTF-8 IPA text.
const std::map<char32_t, std::string_view>& phonetic_char_map();

}  // namespace qelt
