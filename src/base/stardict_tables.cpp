/*
 * Supplies constant lookup data for reading StarDict dictionaries: field patterns for the ".ifo"
 * text, the accepted entry types, and two maps from phonetic-font characters to IPA text. Each
 * accessor builds its object on first use and then returns the same one, so the patterns are
 * compiled only once.
 */
#include "base/stardict_tables.h"

namespace qelt {

// The initialisers are matched to the struct's members by position, so both must keep the same
// order. "wordcount=120" followed by a line break gives "120" in group 1; a field with nothing
// after "=" does not match at all.
const STARDICT_IFO_PATTERNS& stardict_ifo_patterns() {
    // The word boundary keeps "wordcount" from matching inside "synwordcount".
    static const STARDICT_IFO_PATTERNS patterns = {
        boost::regex(R"(\bbookname=([^\n]+)(\n|$))", boost::regex::ECMAScript),
        boost::regex(R"(\bwordcount=([^\n]+)(\n|$))", boost::regex::ECMAScript),
        boost::regex(R"(\bsynwordcount=([^\n]+)(\n|$))", boost::regex::ECMAScript),
        boost::regex(R"(\bsametypesequence=([^\n]+)(\n|$))", boost::regex::ECMAScript),
    };
    return patterns;
}

const std::set<std::string, std::less<>>& stardict_text_types() {
    static const std::set<std::string, std::less<>> types = {"m", "x", "h", "g", "k"};
    return types;
}

// Keys are signed, so bytes from 0x80 up are negative when looked up and find nothing. The map
// cannot be inverted: 0x43 and 0x52 both give U+0254.
const std::map<signed char, std::string_view>& phonetic_byte_map() {
    static const std::map<signed char, std::string_view> map = {
        {0x35, "'"},      {0x36, "!"},      {0x37, "\u0375"}, {0x39, "\u02CF"}, {0x3D, "\u00EA"},
        {0x3F, "U"},      {0x40, "S"},      {0x41, "\u00E6"}, {0x42, "\u0251"}, {0x43, "\u0254"},
        {0x44, "\u00E3"}, {0x45, "\u04D9"}, {0x46, "\u0283"}, {0x47, "\u0263"}, {0x48, "\u0427"},
        {0x49, "i"},      {0x4A, "\u028A"}, {0x4B, "\u028F"}, {0x4C, "\u025A"}, {0x4D, "\u0272"},
        {0x4E, "\u014B"}, {0x50, "\u0275"}, {0x51, "\u028C"}, {0x52, "\u0254"}, {0x54, "\u00F0"},
        {0x56, "\u0292"}, {0x57, "\u03B8"}, {0x58, "\u00D8"}, {0x5A, "\u0454"}, {0x5B, "\u0259"},
        {0x5C, "\u025C"}, {0x5E, "\u0261"}, {0x5F, "\u02C7"}, {0x6C, "l"},
    };
    return map;
}

// Not interchangeable with the byte map: 0x47 gives U+03B8 here but U+0263 there. One character
// may yield several, as 0x2039 does, so the output can be longer than the input.
const std::map<char32_t, std::string_view>& phonetic_char_map() {
    static const std::map<char32_t, std::string_view> map = {
        {0x0021, "I"},           {0x0022, "\u0142"},       {0x0023, "\u00E6"},
        {0x0024, "\u0251"},      {0x0025, "\u0254"},       {0x0026, "U"},
        {0x0027, "KH"},          {0x0029, "\u025C"},       {0x002A, "\u0259"},
        {0x002B, "\u025A"},      {0x002E, "\u0283"},       {0x002F, "\u0292"},
        {0x0030, "\u014A"},      {0x0036, "\u02CB"},       {0x0037, "\u0375"},
        {0x0038, ":"},           {0x0039, "\u0292"},       {0x0047, "\u03B8"},
        {0x0048, "\u00F0"},      {0x0057, "\u025B"},       {0x0059, "t"},
        {0x00B2, "\u01CE"},      {0x00B3, "\u0101"},       {0x00B5, "\u011B"},
        {0x00B6, "\u0113"},      {0x00B9, "\u01D0"},       {0x00BA, "\u012B"},
        {0x00BC, "\u01D2"},      {0x00BD, "\u014D"},       {0x00BE, "\u01D4"},
        {0x00BF, "\u016B"},      {0x00C4, "\u01D0"},       {0x00D3, "\u01D2"},
        {0x00E9, "\u00EA"},      {0x00EF, "\u015A"},       {0x00F7, "\u0144"},
        {0x00FD, "V"},           {0x2018, "KH"},           {0x2019, "N"},
        {0x201C, "\u2032"},      {0x201D, "\u00B4"},       {0x2026, "\u0259"},
        {0x2039, "\u01D2\u01D2"}, {0x203A, "\u014D\u014D"},
    };
    return map;
}

}  // namespace qelt
