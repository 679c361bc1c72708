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


(here / "empty_translation.qpr").write_bytes(empty_translation_project())
