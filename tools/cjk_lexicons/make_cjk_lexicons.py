#!/usr/bin/python3
"""Builds the Japanese and Korean model files beside the program from Debian's dictionaries.

language/japanese.model holds "japanese.lex": the entries of mecab-ipadic's verb, adjective,
adverb and noun lists, their stems with common auxiliaries, the verbal nouns with suru, and the
relations from each form to its dictionary form with the part of speech (1 noun, 2 verb,
3 adverb, 4 adjective, 5 a verbal noun, which also stands for its verb with suru). The term
matcher meets a text token by token, so every form is stored as the program's tokenizer splits
it (a tool of the build, TOKENIZER below, prints the split): a form of one token as a word, a
form of several as the phrase of their words.

language/korean.model holds "korean.lex": noun, verb and adjective stems taken from the Korean
hunspell dictionary (hunspell-ko) by the suffix classes of its entries, the particles and endings
listed in this script, and contraction rules derived for the stems' final syllables.

Each archive also holds the licence text of its source dictionary, as that licence asks.

Usage: make_cjk_lexicons.py OUTPUT_FOLDER IPADIC_FOLDER HUNSPELL_FOLDER TOKENIZER
"""

import os
import struct
import subprocess
import sys
import unicodedata
import zipfile

FIXED_DATE = (1980, 1, 1, 0, 0, 0)


def write_model(path, entries):
    """A zip archive of (name, bytes) entries with fixed dates, so the output is reproducible."""
    temporary = path + ".tmp"
    with zipfile.ZipFile(temporary, "w", zipfile.ZIP_DEFLATED) as archive:
        for name, data in entries:
            info = zipfile.ZipInfo(name, FIXED_DATE)
            info.compress_type = zipfile.ZIP_DEFLATED
            archive.writestr(info, data)
    os.replace(temporary, path)


# ---------------------------------------------------------------- Japanese

KIND_NOUN, KIND_VERB, KIND_ADVERB, KIND_ADJECTIVE, KIND_VERBAL_NOUN = 1, 2, 3, 4, 5
PHRASE_BIT = 0x08000000

# (list file, kind of its entries, further kind of every entry)
IPADIC_LISTS = [
    ("Verb.csv", KIND_VERB, None),
    ("Adj.csv", KIND_ADJECTIVE, None),
    ("Adverb.csv", KIND_ADVERB, None),
    ("Noun.csv", KIND_NOUN, None),
    ("Noun.adjv.csv", KIND_NOUN, KIND_ADJECTIVE),
    ("Noun.verbal.csv", KIND_NOUN, KIND_VERBAL_NOUN),
]

# Auxiliaries written after a stem form, by the conjugation form of the stem.
AUXILIARIES = {
    "連用形": ["ます", "ました", "ません", "た", "て"],
    "連用タ接続": ["た", "て"],
    "連用テ接続": ["て"],
}
# Conjugation types whose past and te forms are voiced (読ん + だ, 泳い + で).
VOICED_TYPES = {"五段・ガ行", "五段・ナ行", "五段・バ行", "五段・マ行"}
VOICED_AUXILIARIES = {"連用タ接続": ["だ", "で"]}

# The conjugation forms of suru written after a verbal noun: 勉強する, 勉強し, 勉強しました …
SURU_TYPE = "サ変・スル"
VERBAL_NOUN_SURU_FORMS = {"基本形", "連用形"}


class JapaneseLexicon:
    def __init__(self):
        self.words = {}  # word -> id from 1
        self.phrases = {}  # tuple of word ids -> phrase id from 1
        self.relations = set()  # (from code, to code, kind word)

    def word(self, text):
        return self.words.setdefault(text, len(self.words) + 1)

    def code(self, tokens):
        """A form of one token is that token's word, a form of several the phrase of their words
        (a space is word 0); 0 for a form without tokens."""
        if not tokens:
            return 0
        if len(tokens) == 1:
            return self.word(tokens[0])
        key = tuple(self.word(token) if token else 0 for token in tokens)
        phrase = self.phrases.setdefault(key, len(self.phrases) + 1)
        if phrase >= PHRASE_BIT:
            sys.exit("too many phrases for a lexicon code")
        return PHRASE_BIT | phrase

    def relate(self, from_code, to_code, kind):
        self.relations.add((from_code, to_code, kind << 24))

    def image(self):
        out = bytearray(struct.pack("<I", len(self.words)))
        for text in self.words:  # insertion order is id order
            out += text.encode("utf-8") + b"\0"
        out += struct.pack("<I", len(self.phrases))
        for key in self.phrases:
            out += struct.pack("<I", len(key)) + struct.pack("<%dI" % len(key), *key)
        out += struct.pack("<I", len(self.relations))
        for relation in sorted(self.relations):
            out += struct.pack("<III", *relation)
        return bytes(out)


def read_ipadic(folder, name):
    with open(os.path.join(folder, name), encoding="euc_jp", errors="replace") as lines:
        for line in lines:
            fields = line.rstrip("\n").split(",")
            if len(fields) >= 11:
                yield fields


def auxiliaries(conjugation_type, conjugation_form):
    voiced = VOICED_AUXILIARIES.get(conjugation_form, []) if conjugation_type in VOICED_TYPES else []
    return AUXILIARIES.get(conjugation_form, []) + voiced


def stem_forms(surface, conjugation_type, conjugation_form, base):
    """The texts that are forms of the base: the surface itself and the surface with each
    auxiliary it takes."""
    if surface != base:
        yield surface
    for auxiliary in auxiliaries(conjugation_type, conjugation_form):
        yield surface + auxiliary


def verbal_noun_relations(noun, suru_rows):
    """The noun with suru: each form relates to the verb and, as the noun stands for that verb,
    to the noun."""
    verb = noun + "する"
    yield verb, verb, KIND_VERB
    for suffix, conjugation_form in suru_rows:
        for form in stem_forms(noun + suffix, SURU_TYPE, conjugation_form, verb):
            yield form, verb, KIND_VERB
            yield form, noun, KIND_VERBAL_NOUN


def japanese_relations(ipadic):
    """(form, base form, kind) of every relation; each base form also relates to itself."""
    suru_rows = [(fields[0], fields[9]) for fields in read_ipadic(ipadic, "Verb.csv")
                 if fields[8] == SURU_TYPE and fields[9] in VERBAL_NOUN_SURU_FORMS]
    for name, kind, further in IPADIC_LISTS:
        for fields in read_ipadic(ipadic, name):
            surface, conjugation_type, conjugation_form, base = fields[0], fields[8], fields[9], fields[10]
            if base == "*":
                base = surface
            yield base, base, kind
            if further:
                yield base, base, further
            for form in stem_forms(surface, conjugation_type, conjugation_form, base):
                yield form, base, kind
            if further == KIND_VERBAL_NOUN:
                yield from verbal_noun_relations(base, suru_rows)


def split_into_tokens(tokenizer, texts):
    """Text -> tuple of the words the program's tokenizer makes of it, "" for a run of spaces."""
    texts = sorted(texts)
    lines = subprocess.run([tokenizer], input="".join(text + "\n" for text in texts).encode("utf-8"),
                           stdout=subprocess.PIPE, check=True).stdout.decode("utf-8").split("\n")
    if len(lines) != len(texts) + 1:
        sys.exit("%s gave %d lines for %d texts" % (tokenizer, len(lines) - 1, len(texts)))
    return {text: tuple(line.split("\t")) if line else () for text, line in zip(texts, lines)}


def build_japanese(ipadic, tokenizer):
    """Every form is stored as the term matcher meets it in a text, token by token."""
    relations = list(dict.fromkeys(japanese_relations(ipadic)))
    tokens = split_into_tokens(tokenizer, {text for form, base, _ in relations for text in (form, base)})
    lexicon = JapaneseLexicon()
    for form, base, kind in relations:
        from_code, to_code = lexicon.code(tokens[form]), lexicon.code(tokens[base])
        if from_code and to_code:
            lexicon.relate(from_code, to_code, kind)
    return lexicon.image()


# ---------------------------------------------------------------- Korean

# Suffix classes of hunspell-ko that only verbs ('-을게'), only adjectives ('-다면' right after the
# stem) and nouns (the subject particle after a final consonant) take.
VERB_FLAG, ADJECTIVE_FLAG, NOUN_FLAG = "160", "259", "530"

NOUN_ENDINGS = """이 가 은 는 을 를 에 에서 에게 에게서 께 께서 한테 한테서 의 와 과 도 만 로 으로 부터 까지 처럼
보다 이나 나 랑 이랑 하고 에서는 에는 에도 으로는 로는 으로도 로도 에서도 에게는 까지는 부터는 만은 만을 만이
이다 입니다 이에요 예요 이었다 였다 이고 이며 이라고 라고 들 들이 들은 들을 들의 들에게 들도 들과 들과의
과의 와의 에의 으로서 로서 으로써 로써 마다 조차 밖에 뿐 이라도 라도 이든지 든지 께서는 에서의""".split()

PREDICATE_ENDINGS = """다 는다 고 지 게 면 으면 는 은 을 기 음 자 지만 니까 으니까 어서 아서 도록 려고 으려고
습니다 세요 으세요 시다 으시다 셨다 으셨다 겠다 겠습니다 겠어요 던 었던 았던 더라 었다 았다 였다 었고
았고 었지만 았지만 었어요 았어요 였어요 었습니다 았습니다 였습니다 어 아 여 어요 아요 여요 어도 아도 어야
아야 었으면 았으면 지요 죠 네요 는데 은데 는지 은지 을지 을까 을까요 읍시다 어라 아라 거나 고서
며 으며 면서 으면서 다가 었다가 았다가 기로 기에 기도 기는 기를 기가 어서는 아서는 어야지 아야지""".split()

# Words that look like a stem with an ending but are read as they stand.
EXCLUDED_WORDS = """그리고 그러나 그래서 그러면 그런데 하지만 또는 및 또한 이것 그것 저것 여기 거기 저기 이렇게
그렇게 저렇게 우리 저희 너희 그들 누구 무엇 어디 언제 왜 어떻게 모두 아주 매우 너무""".split()

HANGUL_BASE, JONG_COUNT, JUNG_COUNT = 0xAC00, 28, 21
JONG_SSANG_SIOS = 20  # final ㅆ
# Vowel of a stem's open last syllable -> (vowel after contracting with 어/아, ending head).
CONTRACTED_VOWELS = {
    0: (0, "아"),    # ㅏ + 아 -> ㅏ (가 + 았 -> 갔)
    4: (4, "어"),    # ㅓ + 어 -> ㅓ
    8: (9, "아"),    # ㅗ + 아 -> ㅘ (보 + 았 -> 봤)
    13: (14, "어"),  # ㅜ + 어 -> ㅝ (주 + 었 -> 줬)
    20: (6, "어"),   # ㅣ + 어 -> ㅕ (마시 + 었 -> 마셨)
    11: (10, "어"),  # ㅚ + 어 -> ㅙ (되 + 었 -> 됐)
    18: (4, "어"),   # ㅡ + 어 -> ㅓ (쓰 + 었 -> 썼)
    1: (1, "어"),    # ㅐ + 어 -> ㅐ (보내 + 었 -> 보냈)
    5: (5, "어"),    # ㅔ + 어 -> ㅔ
}


def syllable(lead, vowel, tail):
    return chr(HANGUL_BASE + (lead * JUNG_COUNT + vowel) * JONG_COUNT + tail)


def contraction_rules(stems):
    """Rules for the open final syllables of the stems: the past (었/았) and the plain (어/아) forms."""
    rules = set()
    for stem in stems:
        last = ord(stem[-1]) - HANGUL_BASE
        if not 0 <= last < 11172 or last % JONG_COUNT != 0:
            continue
        lead, vowel = divmod(last // JONG_COUNT, JUNG_COUNT)
        if stem[-1] == "하":
            rules.add(("했", "하", "였"))
            rules.add(("해", "하", "여"))
            continue
        if vowel not in CONTRACTED_VOWELS:
            continue
        new_vowel, head = CONTRACTED_VOWELS[vowel]
        past_head = "았" if head == "아" else "었"
        rules.add((syllable(lead, new_vowel, JONG_SSANG_SIOS), stem[-1], past_head))
        if new_vowel != vowel:
            rules.add((syllable(lead, new_vowel, 0), stem[-1], head))
    # The reader looks rules up by binary search on the surface; Hangul syllables are single
    # UTF-16 units, so code-point order is its order.
    return sorted(rules)


def read_hunspell_classes(folder):
    aliases = []
    with open(os.path.join(folder, "ko.aff"), encoding="utf-8") as lines:
        for line in lines:
            if line.startswith("AF "):
                aliases.append(line.split()[1].split(","))
    nouns, verbs, adjectives = set(), set(), set()
    with open(os.path.join(folder, "ko.dic"), encoding="utf-8") as lines:
        next(lines)
        for line in lines:
            word, _, flags = line.strip().partition("/")
            word = unicodedata.normalize("NFC", word)
            if not word or not all("\uAC00" <= c <= "\uD7A3" for c in word):
                continue
            if flags.isdigit() and 0 < int(flags) <= len(aliases):
                flags = aliases[int(flags) - 1]
            else:
                flags = flags.split(",")
            if NOUN_FLAG in flags:
                nouns.add(word)
            if word.endswith("다") and len(word) > 1:
                if VERB_FLAG in flags:
                    verbs.add(word[:-1])
                if ADJECTIVE_FLAG in flags:
                    adjectives.add(word[:-1])
    return nouns, verbs, adjectives


def wide_table(words):
    out = bytearray(struct.pack("<I", len(words)))
    for word in words:
        out += word.encode("utf-16-le") + b"\0\0"
    return bytes(out)


def counted(text):
    units = text.encode("utf-16-le")
    return struct.pack("<B", len(units) // 2) + units


def build_korean(hunspell):
    nouns, verbs, adjectives = read_hunspell_classes(hunspell)
    out = bytearray(struct.pack("<HH", 0x0100, 0))
    for words in (EXCLUDED_WORDS, []):
        out += struct.pack("<I", len(words)) + b"".join(w.encode("utf-8") + b"\0" for w in words)
    out += struct.pack("<I", 0)  # no word pairs
    for words in (sorted(nouns), sorted(adjectives), sorted(verbs), PREDICATE_ENDINGS, NOUN_ENDINGS):
        out += wide_table(list(dict.fromkeys(words)))
    rules = contraction_rules(verbs | adjectives)
    out += struct.pack("<I", len(rules))
    for rule in rules:
        out += b"".join(counted(part) for part in rule)
    return bytes(out)


def main():
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    output, ipadic, hunspell, tokenizer = sys.argv[1:]
    os.makedirs(output, exist_ok=True)
    with open("/usr/share/doc/mecab-ipadic/copyright", "rb") as notice:
        ipadic_notice = notice.read()
    with open("/usr/share/doc/hunspell-ko/copyright", "rb") as notice:
        hunspell_notice = notice.read()
    write_model(os.path.join(output, "japanese.model"),
                [("japanese.lex", build_japanese(ipadic, tokenizer)), ("LICENSE.ipadic.txt", ipadic_notice)])
    write_model(os.path.join(output, "korean.model"),
                [("korean.lex", build_korean(hunspell)), ("LICENSE.hunspell-ko.txt", hunspell_notice)])


if __name__ == "__main__":
    main()
