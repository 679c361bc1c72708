#!/usr/bin/python3
"""Builds the language model files (zip archives holding "abbr.txt" and a lexicon image) of
English, Russian, Spanish, French and German from Debian's dictionary packages.

English: word classes and irregular forms from WordNet (wordnet-base), regular forms that the
program's suffix rules would get wrong from the hunspell dictionary (hunspell-en-us).
Russian, Spanish, French and German: inflected forms linked to their lemmas by expanding the
suffix rules of the hunspell dictionaries (hunspell-ru, hunspell-es, hunspell-fr-classical,
hunspell-de-de). Abbreviation lists: the curated lists beside this script, plus the dotted
entries of a dictionary where it has them.

Usage: make_language_models.py OUTPUT_FOLDER [HUNSPELL_FOLDER WORDNET_FOLDER]
"""

import os
import re
import struct
import sys
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))

# A lexicon's vocabulary is loaded into memory whole when a project of the language opens, so
# each is kept to this many words, preferring short lemmas (which tend to be the common ones).
VOCABULARY_BUDGET = 200000


# ---------------------------------------------------------------- hunspell dictionaries

class Affixes:
    """The suffix rules of a hunspell affix file (prefixes are not expanded)."""

    def __init__(self, path):
        self.flag_mode = "short"
        self.suffixes = {}  # flag -> list of (strip, add, condition regex, morphology)
        self.need_affix = None
        self.forbidden = None
        with open(path, encoding="utf-8", errors="replace") as lines:
            for line in lines:
                fields = line.split()
                if not fields or fields[0].startswith("#"):
                    continue
                if fields[0] == "FLAG" and len(fields) > 1:
                    self.flag_mode = fields[1]
                elif fields[0] == "NEEDAFFIX" and len(fields) > 1:
                    self.need_affix = fields[1]
                elif fields[0] == "FORBIDDENWORD" and len(fields) > 1:
                    self.forbidden = fields[1]
                elif fields[0] == "SFX" and len(fields) >= 5:
                    self._add_suffix(fields)

    def _add_suffix(self, fields):
        flag, strip, add, condition = fields[1], fields[2], fields[3], fields[4]
        strip = "" if strip == "0" else strip
        add = add.split("/", 1)[0]
        add = "" if add == "0" else add
        try:
            pattern = re.compile("(?:" + condition + ")$") if condition != "." else None
        except re.error:
            return
        self.suffixes.setdefault(flag, []).append((strip, add, pattern, " ".join(fields[5:])))

    def split_flags(self, text):
        if self.flag_mode == "long":
            return [text[k:k + 2] for k in range(0, len(text) - 1, 2)]
        if self.flag_mode == "num":
            return text.split(",")
        return list(text)

    def expand(self, word, flags):
        """(form, rule morphology) pairs of the suffix rules of flags that apply to word."""
        for flag in flags:
            for strip, add, pattern, morphology in self.suffixes.get(flag, ()):
                if strip and not word.endswith(strip):
                    continue
                if pattern is not None and not pattern.search(word):
                    continue
                yield word[:len(word) - len(strip)] + add, morphology


def read_dictionary(path, affixes):
    """(word, flags, morphology) of each usable entry of a .dic file."""
    entries = []
    with open(path, encoding="utf-8", errors="replace") as lines:
        next(lines, None)  # the entry count
        for line in lines:
            line = line.rstrip("\n")
            if not line or line[0] in " \t#":
                continue
            head, _, morphology = line.partition("\t") if "\t" in line else line.partition(" ")
            word, _, flag_text = head.partition("/")
            flags = affixes.split_flags(flag_text)
            if affixes.forbidden in flags or not word:
                continue
            entries.append((word, flags, morphology))
    return entries


# ---------------------------------------------------------------- images

def vocabulary_image(words):
    out = [struct.pack("<I", len(words))]
    for word in words:
        out.append(word.encode("utf-8") + b"\0")
    return b"".join(out)


def link_lexicon_image(links):
    """Vocabulary, link count and (form id, lemma id, tag) records ascending by form id."""
    words = sorted({w for form, lemma, _ in links for w in (form, lemma)})
    ids = {word: k + 1 for k, word in enumerate(words)}
    records = sorted({(ids[form], ids[lemma], tag) for form, lemma, tag in links})
    body = b"".join(struct.pack("<III", *record) for record in records)
    return vocabulary_image(words) + struct.pack("<I", len(records)) + body


def english_lexicon_image(word_tags, form_links):
    words = sorted({w for w, _ in word_tags} | {w for _, lemma, form in form_links for w in (lemma, form)})
    ids = {word: k + 1 for k, word in enumerate(words)}
    tags = sorted({(ids[word], tag) for word, tag in word_tags})
    links = sorted({(ids[form], ids[lemma], tag) for tag, lemma, form in form_links})
    out = [b"ENDB", struct.pack("<H", 0x0200), vocabulary_image(words), struct.pack("<I", len(tags))]
    out += [struct.pack("<II", *record) for record in tags]
    out.append(struct.pack("<I", len(links)))
    out += [struct.pack("<III", tag, lemma, form) for form, lemma, tag in links]
    return b"".join(out)


def write_model(path, lexicon_name, lexicon, abbreviations):
    temporary = path + ".tmp"
    with zipfile.ZipFile(temporary, "w", zipfile.ZIP_DEFLATED) as archive:
        # Fixed dates keep the archives identical from one build to the next.
        for name, data in (("abbr.txt", "\n".join(sorted(abbreviations)).encode("utf-8") + b"\n"),
                           (lexicon_name, lexicon)):
            info = zipfile.ZipInfo(name, date_time=(2020, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            archive.writestr(info, data)
    os.replace(temporary, path)


def read_abbreviations(language, dictionary_entries=()):
    """The curated list plus the dictionary's dotted entries, without their last full stop."""
    words = set()
    with open(os.path.join(HERE, "abbreviations", language + ".txt"), encoding="utf-8") as lines:
        for line in lines:
            line = line.strip()
            if line and not line.startswith("#"):
                words.add(line[:-1] if line.endswith(".") else line)
    for word, _, _ in dictionary_entries:
        if len(word) > 1 and word.endswith(".") and " " not in word:
            words.add(word[:-1])
    return words


# ---------------------------------------------------------------- lexicon-only languages

def inflected_links(entries, affixes, part_of_speech):
    """(form, lemma, tag) links of every lemma's suffix forms, within the vocabulary budget.
    part_of_speech(lemma, dictionary morphology, forms) gives the tags (form -> tag list)."""
    lemmas = {}
    for word, flags, morphology in entries:
        forms = {}
        for form, rule_morphology in affixes.expand(word, flags):
            if form != word and form and not form.endswith("-"):
                forms.setdefault(form, rule_morphology)
        if forms:
            lemmas.setdefault((word, morphology), forms)

    links = []
    vocabulary = set()
    for (lemma, morphology), forms in sorted(lemmas.items(), key=lambda item: (len(item[0][0]), item[0][0])):
        new_words = ({lemma} | set(forms)) - vocabulary
        if len(vocabulary) + len(new_words) > VOCABULARY_BUDGET:
            continue
        tagged = part_of_speech(lemma, morphology, forms)
        if not tagged:
            continue
        vocabulary |= new_words
        for form, tags in tagged.items():
            links += [(form, lemma, tag) for tag in tags]
    return links


FRENCH_NOUN, FRENCH_ADJECTIVE, FRENCH_VERB = 0x40000080, 0x10000080, 0x50010000


def french_tags(lemma, morphology, forms):
    tags = []
    if "po:nom" in morphology:
        tags.append(FRENCH_NOUN)
    if "po:adj" in morphology:
        tags.append(FRENCH_ADJECTIVE)
    if "po:v" in morphology:
        tags.append(FRENCH_VERB)
    return {form: tags for form in forms} if tags else {}


SPANISH_NOUN, SPANISH_ADJECTIVE, SPANISH_VERB = 0x80000080, 0x10000080, 0x90100000


def spanish_tags(lemma, morphology, forms):
    if lemma[:1].isupper():
        return {}
    if re.search("(ar|er|ir|ír)$", lemma) and any(f.endswith(("ando", "iendo", "yendo")) for f in forms):
        tag = SPANISH_VERB
    elif lemma.endswith("o") and lemma[:-1] + "a" in forms:
        tag = SPANISH_ADJECTIVE
    else:
        tag = SPANISH_NOUN
    return {form: [tag] for form in forms}


RUSSIAN_NOUN, RUSSIAN_ADJECTIVE, RUSSIAN_VERB = 0x10000000, 0x20000000, 0x30000000


def russian_tags(lemma, morphology, forms):
    if lemma[:1].isupper():
        return {}
    if re.search("(ть|ться|ти|тись|чь|чься)$", lemma):
        tag = RUSSIAN_VERB
    elif re.search("(ый|ий|ой)$", lemma):
        tag = RUSSIAN_ADJECTIVE
    else:
        tag = RUSSIAN_NOUN
    return {form: [tag] for form in forms}


GERMAN_NOUN, GERMAN_VERB, GERMAN_ADJECTIVE = 0x10000000, 0x30000000, 0x40000000


def german_tags(lemma, morphology, forms):
    if lemma[:1].isupper():
        tag = GERMAN_NOUN
    elif re.search("(en|ln|rn)$", lemma) and lemma + "d" in forms:
        tag = GERMAN_VERB
    else:
        tag = GERMAN_ADJECTIVE
    return {form: [tag] for form in forms}


def build_link_model(output, hunspell, language, dictionary, part_of_speech, dotted_abbreviations):
    affixes = Affixes(os.path.join(hunspell, dictionary + ".aff"))
    entries = read_dictionary(os.path.join(hunspell, dictionary + ".dic"), affixes)
    links = inflected_links(entries, affixes, part_of_speech)
    abbreviations = read_abbreviations(language, entries if dotted_abbreviations else ())
    write_model(os.path.join(output, language + ".model"), language + ".lex", link_lexicon_image(links),
                abbreviations)


# ---------------------------------------------------------------- English

NOUN, VERB, ADJECTIVE, ADVERB = 0x01000000, 0x03000000, 0x04000000, 0x05000000
PLURAL = 0x4
WORD = re.compile(r"^[a-z][a-z'-]*$")


def make_plural(w):
    if w.endswith("f"):
        return w[:-1] + "ves"
    if w.endswith(("s", "x")):
        return w + "es"
    if w.endswith("y"):
        return w[:-1] + "ies"
    if len(w) > 1 and w.endswith(("ch", "sh")):
        return w + "es"
    if len(w) > 1 and w.endswith("fe"):
        return w[:-2] + "ves"
    return w + "s"


def make_third_person(w):
    if len(w) > 2 and w.endswith(("ch", "sh")):
        return w + "es"
    if w.endswith(("o", "s", "x")):
        return w + "es"
    if w.endswith("y"):
        return w[:-1] + "ies"
    return w + "s"


def make_present_participle(w):
    if not w.endswith("e"):
        return w + "ing"
    if len(w) > 2 and w.endswith("ie"):
        return w[:-2] + "ying"
    return w[:-1] + "ing"


def graded(w, after_e, after_y, otherwise):
    if w.endswith("e"):
        return w + after_e
    if w.endswith("y"):
        return w[:-1] + after_y
    return w + otherwise


def read_wordnet_lemmas(wordnet, name):
    lemmas = set()
    with open(os.path.join(wordnet, "index." + name), encoding="utf-8", errors="replace") as lines:
        for line in lines:
            if line.startswith(" "):
                continue
            word = line.split(" ", 1)[0]
            if WORD.match(word):
                lemmas.add(word)
    return lemmas


def read_wordnet_exceptions(wordnet, name):
    pairs = []
    with open(os.path.join(wordnet, name + ".exc"), encoding="utf-8", errors="replace") as lines:
        for line in lines:
            fields = line.split()
            if len(fields) >= 2 and WORD.match(fields[0]):
                pairs += [(fields[0], lemma) for lemma in fields[1:] if WORD.match(lemma)]
    return pairs


def english_irregular_links(wordnet, classes):
    links = []
    for form, lemma in read_wordnet_exceptions(wordnet, "noun"):
        if lemma in classes[NOUN]:
            links.append((NOUN | PLURAL, lemma, form))
    verb_forms = {}
    for form, lemma in read_wordnet_exceptions(wordnet, "verb"):
        if lemma in classes[VERB]:
            verb_forms.setdefault(lemma, []).append(form)
    for lemma, forms in verb_forms.items():
        pasts = [f for f in forms if not f.endswith("ing")]
        for form in forms:
            if form.endswith("ing"):
                links.append((VERB | 2 << 16, lemma, form))
            elif len(pasts) == 1:
                links += [(VERB | 3 << 16, lemma, form), (VERB | 4 << 16, lemma, form)]
            else:
                # Of two irregular forms, the one in -n or -ne is the participle (went, gone).
                links.append((VERB | (4 if form.endswith(("n", "ne")) else 3) << 16, lemma, form))
    for name, pos in (("adj", ADJECTIVE), ("adv", ADVERB)):
        for form, lemma in read_wordnet_exceptions(wordnet, name):
            if lemma in classes[pos]:
                links.append((pos | (7 if form.endswith("st") else 6) << 16, lemma, form))
    return links


def english_regular_links(hunspell, classes, irregular):
    """Forms of en_US whose regular shape the program's suffix rules would miss (boys, played)."""
    affixes = Affixes(os.path.join(hunspell, "en_US.aff"))
    recorded = {(lemma, tag & 0xFF070004) for tag, lemma, _ in irregular}
    links = []
    for word, flags, _ in read_dictionary(os.path.join(hunspell, "en_US.dic"), affixes):
        if not WORD.match(word):
            continue
        for flag, rules in (("S", ((NOUN | PLURAL, make_plural), (VERB | 1 << 16, make_third_person))),
                            ("G", ((VERB | 2 << 16, make_present_participle),)),
                            ("D", ((VERB | 3 << 16, lambda w: graded(w, "d", "ied", "ed")),
                                   (VERB | 4 << 16, lambda w: graded(w, "d", "ied", "ed")))),
                            ("R", ((ADJECTIVE | 6 << 16, lambda w: graded(w, "r", "ier", "er")),)),
                            ("T", ((ADJECTIVE | 7 << 16, lambda w: graded(w, "st", "iest", "est")),))):
            if flag not in flags:
                continue
            for form, _ in affixes.expand(word, [flag]):
                for tag, rule in rules:
                    lemma_class = tag & 0xFF000000
                    if word not in classes[lemma_class] or (word, tag & 0xFF070004) in recorded:
                        continue
                    if form != rule(word):
                        links.append((tag, word, form))
    return links


def build_english_model(output, hunspell, wordnet):
    classes = {pos: read_wordnet_lemmas(wordnet, name)
               for pos, name in ((NOUN, "noun"), (VERB, "verb"), (ADJECTIVE, "adj"), (ADVERB, "adv"))}
    word_tags = [(word, pos) for pos, words in classes.items() for word in words]
    irregular = english_irregular_links(wordnet, classes)
    links = irregular + english_regular_links(hunspell, classes, irregular)
    write_model(os.path.join(output, "english.model"), "english.lex", english_lexicon_image(word_tags, links),
                read_abbreviations("english"))


def main():
    if len(sys.argv) not in (2, 4):
        sys.exit(__doc__)
    output = sys.argv[1]
    hunspell = sys.argv[2] if len(sys.argv) == 4 else "/usr/share/hunspell"
    wordnet = sys.argv[3] if len(sys.argv) == 4 else "/usr/share/wordnet"
    os.makedirs(output, exist_ok=True)
    build_english_model(output, hunspell, wordnet)
    build_link_model(output, hunspell, "russian", "ru_RU", russian_tags, False)
    build_link_model(output, hunspell, "spanish", "es_ES", spanish_tags, True)
    build_link_model(output, hunspell, "french", "fr", french_tags, False)
    build_link_model(output, hunspell, "german", "de_DE", german_tags, True)


if __name__ == "__main__":
    main()
