#!/usr/bin/python3
"""Makes the Word fixtures of tests/data/office/word.

Run with Debian's interpreter (/usr/bin/python3, which sees python3-docx) on a machine with
libreoffice-writer installed. The outputs are committed; run this again only to remake them.

  lo-features.docx      written by LibreOffice from lo-features.fodt: two sections with their own
                        headers and footers, footnotes, a table of contents, a numbered and a bulleted
                        list, a table with a nested table, a picture, a text box and a hyperlink
  pydocx-sections.docx  written by python-docx: two sections, three headers and two footers, a
                        merged-cell table, lists, a picture and a page break
  pydocx-links.docx     written by python-docx: outside and internal hyperlinks in body paragraphs,
                        list items, table cells, the header and the footer, beside bold text
  lo-links.docx         pydocx-links.docx opened and saved again by LibreOffice
  pydocx-sentences.docx written by python-docx: forty paragraphs for the sentence editor, the
                        first with a bold run and a run of a larger font size, the second of two
                        sentences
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


def add_hyperlink(paragraph, text, address=None, anchor=None):
    """Appends a hyperlink run: to an outside address through a relationship of the paragraph's
    part, or to a bookmark of the document."""
    from docx.opc.constants import RELATIONSHIP_TYPE
    from docx.oxml import OxmlElement
    from docx.oxml.ns import qn

    link = OxmlElement("w:hyperlink")
    if address is not None:
        link.set(qn("r:id"), paragraph.part.relate_to(address, RELATIONSHIP_TYPE.HYPERLINK, is_external=True))
    else:
        link.set(qn("w:anchor"), anchor)
    run = OxmlElement("w:r")
    properties = OxmlElement("w:rPr")
    for name, value in (("w:color", "0563C1"), ("w:u", "single")):
        element = OxmlElement(name)
        element.set(qn("w:val"), value)
        properties.append(element)
    run.append(properties)
    text_element = OxmlElement("w:t")
    text_element.text = text
    text_element.set(qn("xml:space"), "preserve")
    run.append(text_element)
    link.append(run)
    paragraph._p.append(link)


def add_bookmark(paragraph, name):
    from docx.oxml import OxmlElement
    from docx.oxml.ns import qn

    start = OxmlElement("w:bookmarkStart")
    start.set(qn("w:id"), "0")
    start.set(qn("w:name"), name)
    end = OxmlElement("w:bookmarkEnd")
    end.set(qn("w:id"), "0")
    paragraph._p.insert(0, start)
    paragraph._p.append(end)


def make_python_docx_links(target):
    import docx

    document = docx.Document()
    section = document.sections[0]
    header = section.header.paragraphs[0]
    header.add_run("Visit ")
    add_hyperlink(header, "the project site", "https://example.com/project")
    header.add_run(" for news.")
    footer = section.footer.paragraphs[0]
    footer.add_run("Questions go to ")
    add_hyperlink(footer, "the help desk", "mailto:help@example.com")
    footer.add_run(" by mail.")

    heading = document.add_heading("Linked document", level=1)
    add_bookmark(heading, "top")
    paragraph = document.add_paragraph("Read ")
    add_hyperlink(paragraph, "the manual", "https://example.com/manual")
    paragraph.add_run(" before you ")
    paragraph.add_run("start").bold = True
    paragraph.add_run(". Then open ")
    add_hyperlink(paragraph, "the guide", "https://example.com/guide?part=2&lang=en")
    paragraph.add_run(" as well.")
    for text, address in (("Release notes", "https://example.com/notes"),
                          ("Known problems", "https://example.com/problems")):
        item = document.add_paragraph("See ", style="List Bullet")
        add_hyperlink(item, text.lower(), address)
        item.add_run(" for details.")

    table = document.add_table(rows=2, cols=2)
    table.style = "Table Grid"
    table.cell(0, 0).text = "Download page"
    add_hyperlink(table.cell(0, 1).paragraphs[0], "Get the installer here", "https://example.com/download")
    table.cell(1, 0).text = "Source code"
    cell = table.cell(1, 1).paragraphs[0]
    cell.add_run("Browse ")
    add_hyperlink(cell, "the repository", "https://example.com/source")
    cell.add_run(" online.")

    back = document.add_paragraph("Go back to ")
    add_hyperlink(back, "the beginning", anchor="top")
    back.add_run(" of this document.")
    document.save(target)


def make_python_docx_sentences(target):
    import docx
    from docx.shared import Pt

    document = docx.Document()
    paragraph = document.add_paragraph("Plain words first, then ")
    paragraph.add_run("bold words").bold = True
    paragraph.add_run(" and ")
    paragraph.add_run("larger words").font.size = Pt(16)
    paragraph.add_run(" at the end.")
    document.add_paragraph("The second paragraph has two sentences. This is its second one.")
    for number in range(3, 41):
        document.add_paragraph("Sentence number %d of the document." % number)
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
    make_python_docx_links(os.path.join(HERE, "pydocx-links.docx"))
    make_python_docx_sentences(os.path.join(HERE, "pydocx-sentences.docx"))
    make_libreoffice_docx(os.path.join(HERE, "pydocx-links.docx"), os.path.join(HERE, "lo-links.docx"))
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
