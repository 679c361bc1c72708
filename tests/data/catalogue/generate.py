#!/usr/bin/python3
"""Makes en.txt and zh.txt, one message per line, from the zh_CN message catalogue of Debian's
apt package: the single-line messages that read as phrases or sentences, English in one file,
Chinese in the other, with every 29th Chinese line left out so that the two sides do not pair
line by line.
Run from this folder: /usr/bin/python3 generate.py [path of apt.mo]"""

import subprocess
import sys

CATALOGUE = sys.argv[1] if len(sys.argv) > 1 else "/usr/share/locale/zh_CN/LC_MESSAGES/apt.mo"
DROP_EVERY = 29


ESCAPES = {"n": "\n", "t": "\t", '"': '"', "\\": "\\"}


def unquote(line):
    text, out, index = line[1:-1], [], 0
    while index < len(text):
        if text[index] == "\\" and index + 1 < len(text):
            out.append(ESCAPES.get(text[index + 1], text[index + 1]))
            index += 2
        else:
            out.append(text[index])
            index += 1
    return "".join(out)


def entries(text):
    msgid, msgstr, field = [], [], None
    for line in text.splitlines() + [""]:
        if line.startswith("msgid "):
            if msgid or msgstr:
                yield "".join(msgid), "".join(msgstr)
            msgid, msgstr, field = [unquote(line[6:])], [], "id"
        elif line.startswith("msgstr "):
            msgstr, field = [unquote(line[7:])], "str"
        elif line.startswith('"'):
            (msgid if field == "id" else msgstr).append(unquote(line))
        elif not line.strip() and (msgid or msgstr):
            yield "".join(msgid), "".join(msgstr)
            msgid, msgstr, field = [], [], None


def is_sentence(source, target):
    """One line each, the English a capitalised run of at least four words, the Chinese holding CJK."""
    return (source[:1].isupper() and len(source.split()) >= 4 and "\n" not in source and "\n" not in target
            and "\t" not in source and any("\u4e00" <= c <= "\u9fff" for c in target))


def main():
    text = subprocess.run(["msgunfmt", "--no-wrap", CATALOGUE], check=True, capture_output=True, text=True).stdout
    pairs = [(s.strip(), t.strip()) for s, t in entries(text) if s and t and is_sentence(s.strip(), t.strip())]
    with open("en.txt", "w", encoding="utf-8", newline="\n") as en, open("zh.txt", "w", encoding="utf-8", newline="\n") as zh:
        for index, (source, target) in enumerate(pairs, 1):
            en.write(source + "\n")
            if index % DROP_EVERY != 0:
                zh.write(target + "\n")
    print(f"{len(pairs)} messages, {len(pairs) // DROP_EVERY} left out on the Chinese side")


main()
