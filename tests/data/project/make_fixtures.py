#!/usr/bin/python3
# Writes the project fixtures field by field, independently of the program's writer, so a change
# of the project format shows up as a failing test.
import pathlib
import struct

here = pathlib.Path(__file__).resolve().parent


def empty_translation_project():
    image = b"QTPF" + struct.pack("<IHIHHdI", 514, 514, 0x2000, 2, 1, 0.5, 0)
    image += struct.pack("<III", 0, 0, 0)  # term bases, memories, reference projects
    image += struct.pack("<II", 0, 0)  # group binding text, extension text
    image += struct.pack("<HIH", 0, 0, 0)  # root folder: kind, empty name, no children
    image += b"DICT" + struct.pack("<HHHHII", 512, 0, 2, 1, 0, 0)  # no words, no entries
    image += b"QTTM" + struct.pack("<HHHIII", 512, 2, 1, 0, 0, 0)  # no words, no records
    return image + b"QNTR"


def project_terms_csv():
    """The project-term export of the test project: a byte-order mark, then one LF-ended line per
    term, translation and note in byte order; fields with a comma, quote or line break quoted."""
    lines = [
        '"bits, bytes",比特和字节',
        "glossary,词汇表",
        "machine translation,机器翻译",
        "neural machine translation,神经机器翻译",
        '"say ""cheese""","说""茄子"""',
        'segment,句段,"line one\nline two"',
        "translation memory,翻译存储",
        "translation memory,翻译记忆,TM",
    ]
    return b"\xEF\xBB\xBF" + "".join(line + "\n" for line in lines).encode("utf-8")


(here / "empty_translation.qpr").write_bytes(empty_translation_project())
(here / "project_terms.csv").write_bytes(project_terms_csv())
