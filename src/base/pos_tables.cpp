/*
 * Translates between numeric part-of-speech codes and their short labels, and lists the labels to
 * offer for a language. Three constant tables hold the data; each is built on the first call of
 * its accessor and not changed afterwards, so the returned references stay valid while the program
 * runs. Listing goes through two tables, from language id to codes and from code to label, while
 * parsing uses the third alone. The two directions are written out separately, so a change to a
 * code or label has to be made in both.
 */
#include "base/pos_tables.h"

#include <utility>

namespace qelt {

// The views point at string literals, so a returned abbreviation can be kept without copying it.
// Codes are grouped by sixteens: 17, 18 and 19 (0x11 to 0x13) are "adj.", "adj.m." and "adj.f.".
const std::map<POS_CODE, std::string_view>& pos_abbreviation_table() {
    static const std::map<POS_CODE, std::string_view> table = {
        {1, "n."},       {2, "np."},      {3, "nr."},      {4, "ns."},       {5, "nt."},
        {6, "nrf."},     {7, "nrs."},     {8, "pl."},      {9, "m."},        {10, "f."},
        {11, "m.pl."},   {12, "f.pl."},   {13, "n.n."},    {14, "n.pl."},    {17, "adj."},
        {18, "adj.m."},  {19, "adj.f."},  {33, "adv."},    {34, "loc."},     {35, "i."},
        {49, "v."},      {50, "vi."},     {51, "vt."},     {52, "aux."},     {53, "coplua."},
        {54, "vbl."},    {55, "vr."},     {56, "impers."}, {57, "v.pr."},    {65, "pron."},
        {66, "pr."},     {67, "prnl."},   {68, "pron.pl."}, {81, "prep."},   {97, "conj."},
        {113, "int."},   {114, "o."},     {129, "art."},   {130, "det."},    {131, "u."},
        {145, "num."},   {161, "sym."},   {177, "pref."},  {178, "suf."},    {193, "adjv."},
        {209, "q."},     {225, "abbr."},  {241, "m.f."},
    };
    return table;
}

// Several spellings can share one code, so this is not a mirror of the display table: "a." parses
// to 17, which is shown as "adj.".
const std::map<std::string, POS_CODE, std::less<>>& pos_code_table() {
    // "i." is listed twice with the same code; the map keeps one.
    static const std::pair<const char*, POS_CODE> pairs[] = {
        {"n.", 1},       {"nr.", 3},      {"ns.", 4},      {"nt.", 5},       {"nrf.", 6},
        {"nrs.", 7},     {"pl.", 8},      {"m.", 9},       {"f.", 10},       {"m.pl.", 11},
        {"f.pl.", 12},   {"n.n.", 13},    {"n.pl.", 14},   {"a.", 17},       {"adj.", 17},
        {"adj.m.", 18},  {"adj.f.", 19},  {"ad.", 33},     {"adv.", 33},     {"loc.", 34},
        {"i.", 35},      {"i.", 35},      {"v.", 49},      {"vi.", 50},      {"vt.", 51},
        {"aux.", 52},    {"coplua.", 53}, {"vbl.", 54},    {"vr.", 55},      {"impers.", 56},
        {"v.pr.", 57},   {"pron.", 65},   {"pr.", 66},     {"prnl.", 67},    {"pron.pl.", 68},
        {"prep.", 81},   {"conj.", 97},   {"int.", 113},   {"o.", 114},      {"art.", 129},
        {"det.", 130},   {"u.", 131},     {"num.", 145},   {"sym.", 161},    {"pre.", 177},
        {"pref.", 177},  {"suf.", 178},   {"adjv.", 193},  {"q.", 209},      {"abbr.", 225},
        {"m.f.", 241},
    };
    static const std::map<std::string, POS_CODE, std::less<>> table(std::begin(pairs), std::end(pairs));
    return table;
}

// The vectors keep the order in which the choices appear, which is not numeric: language 1 starts
// with 1, 49, 17, so its list opens with "n.", "v.", "adj.".
const std::map<uint16_t, std::vector<POS_CODE>>& pos_codes_by_language() {
    static const std::map<uint16_t, std::vector<POS_CODE>> table = {
        {1, {1, 49, 17, 33, 65, 97, 145, 209, 114, 3, 4, 5, 50, 51}},
        {2, {1, 49, 17, 33, 65, 97, 145, 129, 130, 50, 51, 8, 114, 3, 4, 5}},
    };
    return table;
}

POS_CODE parse_pos_abbreviation(std::string_view abbreviation) {
    const auto& table = pos_code_table();
    // The table's transparent `std::less<>` lets the view be compared directly, without building a
    // temporary string.
    const auto found = table.find(abbreviation);
    return found == table.end() ? 0 : found->second;
}

std::string_view get_pos_abbreviation(POS_CODE code) {
    const auto& table = pos_abbreviation_table();
    const auto found = table.find(code);
    return found == table.end() ? std::string_view() : found->second;
}

std::vector<std::string_view> list_pos_abbreviations(uint16_t language) {
    std::vector<std::string_view> choices;
    const auto& table = pos_codes_by_language();
    const auto found = table.find(language);
    if (found == table.end())
        return choices;
    for (POS_CODE code : found->second) {
        const std::string_view abbreviation = get_pos_abbreviation(code);
        // A code without an abbreviation would otherwise become a blank choice.
        if (!abbreviation.empty())
            choices.push_back(abbreviation);
    }
    return choices;
}

}  // namespace qelt
