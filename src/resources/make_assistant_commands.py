#!/usr/bin/python3
"""Writes the AI assistant's shipped commands ("data/assistant.cmd") from the JSON list beside
this script: a u16 count, then per command the name and the content, each a u32 byte count and
UTF-8 bytes, all little-endian. The program reads at most 31 commands."""

import json
import os
import struct
import sys


def sized(text):
    data = text.encode("utf-8")
    return struct.pack("<I", len(data)) + data


def main(source, target):
    with open(source, encoding="utf-8") as file:
        commands = json.load(file)
    if not 1 <= len(commands) <= 31:
        sys.exit("assistant commands: 1 to 31 commands, not %d" % len(commands))
    image = struct.pack("<H", len(commands))
    for command in commands:
        image += sized(command["name"]) + sized(command["content"])
    os.makedirs(os.path.dirname(target), exist_ok=True)
    temporary = target + ".tmp"
    with open(temporary, "wb") as file:
        file.write(image)
    os.replace(temporary, target)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
