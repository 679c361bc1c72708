#!/usr/bin/python3
"""Makes the Word fixtures of tests/data/office/word.

Run with Debian's interpreter (/usr/bin/python3, which sees python3-docx) on a machine with
libreoffice-writer installed. The outputs are committed; run this again only to remake them.

  lo-features.docx      written by LibreOffice from lo-features.fodt: two sections with their own
                        headers and footers, footnotes, a table of contents, a numbered and a bulleted
                        list, a table with a nested table, a picture, a text box and a hyperlink
  pydocx-sections.docx  written by python-docx: two sections, three headers and two footers, a
                        merged-cell table, lists, a picture and a page break
"""

import io
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def tiny_png(width=4, height=3):
    """A small red RGB picture, written without an imaging library."""
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    rows = b"".join(b"\x00" + b"\xff\x00\x00" * width for _ in range(height))
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows))
            + chunk(b"IEND", b""))


def make_python_docx(target):
    import docx
    from docx.enum.section import WD_SECTION
    from docx.shared import Cm

    document = docx.Document()
    first = document.sections[0]
    first.different_first_page_header_footer = True
    first.header.paragraphs[0].text = "Default header of the first section"
    first.first_page_header.paragraphs[0].text = "First-page header"
    first.footer.paragraphs[0].text = "Default footer of the first section"

    document.add_heading("Generated document", level=1)
    paragraph = document.add_paragraph("Plain text with ")
    paragraph.add_run("bold").bold = True
    paragraph.add_run(" and ")
    paragraph.add_run("italic").italic = True
    paragraph.add_run(" runs.")
    for text in ("First bullet", "Second bullet"):
        document.add_paragraph(text, style="List Bullet")
    for text in ("First step", "Second step"):
        document.add_paragraph(text, style="List Number")

    table = document.add_table(rows=3, cols=3)
    table.style = "Table Grid"
    for row_index, row in enumerate(table.rows):
        for column_index, cell in enumerate(row.cells):
            cell.text = "Cell %d.%d" % (row_index + 1, column_index + 1)
    merged = table.cell(2, 0).merge(table.cell(2, 1))
    merged.text = "Merged cell"

    document.add_picture(io.BytesIO(tiny_png()), width=Cm(2))
    document.add_paragraph("Text before the page break.")
    document.add_page_break()
    document.add_paragraph("Text after the page break.")

    second = document.add_section(WD_SECTION.NEW_PAGE)
    second.different_first_page_header_footer = False
    second.header.is_linked_to_previous = False
    second.header.paragraphs[0].text = "Header of the second section"
    second.footer.is_linked_to_previous = False
    second.footer.paragraphs[0].text = "Footer of the second section"
    document.add_paragraph("Body of the second section.")
    document.save(target)


def make_libreoffice_docx(source, target):
    with tempfile.TemporaryDirectory() as work:
        profile = "file://" + os.path.join(work, "profile")
        subprocess.run(["soffice", "-env:UserInstallation=" + profile, "--headless",
                        "--convert-to", "docx:MS Word 2007 XML", "--outdir", work, source],
                       check=True, stdout=subprocess.DEVNULL)
        produced = os.path.join(work, os.path.splitext(os.path.basename(source))[0] + ".docx")
        shutil.copyfile(produced, target)


def main():
    make_python_docx(os.path.join(HERE, "pydocx-sections.docx"))
    template = open(os.path.join(HERE, "lo-features.fodt.in"), encoding="utf-8").read()
    import base64
    with tempfile.TemporaryDirectory() as work:
        source = os.path.join(work, "lo-features.fodt")
        with open(source, "w", encoding="utf-8") as out:
            out.write(template.replace("@PICTURE@", base64.b64encode(tiny_png()).decode("ascii")))
        make_libreoffice_docx(source, os.path.join(HERE, "lo-features.docx"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
