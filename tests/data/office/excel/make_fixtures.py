#!/usr/bin/python3
"""Makes the Excel workbooks of the Excel processor tests; the outputs are committed.

  apt-get install -y libreoffice-calc python3-xlsxwriter python3-openpyxl
  /usr/bin/python3 tests/data/office/excel/make_fixtures.py

lo-features.xlsx     LibreOffice Calc, converted from the hand-written features.fods below: three
                     sheets (the third hidden), rich runs (bold, italic, colour, superscript),
                     merges, row heights, column widths, number and date formats, a string shown
                     by five cells, a cell with a line break, Chinese text.
xlsxwriter-rich.xlsx python3-xlsxwriter: shared strings and rich strings.
openpyxl-inline.xlsx python3-openpyxl, which writes every string as an inline string, so the
                     workbook has nothing the processor translates.
"""
import os
import shutil
import subprocess
import tempfile

import openpyxl
import xlsxwriter

HERE = os.path.dirname(os.path.abspath(__file__))

FODS = """<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
  xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
  xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
  xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
  xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
  xmlns:number="urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0"
  office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
 <office:automatic-styles>
  <number:number-style style:name="N2"><number:number number:decimal-places="2" number:min-integer-digits="1" number:grouping="true"/></number:number-style>
  <number:date-style style:name="D1"><number:year number:style="long"/><number:text>-</number:text><number:month number:style="long"/><number:text>-</number:text><number:day number:style="long"/></number:date-style>
  <style:style style:name="co1" style:family="table-column"><style:table-column-properties style:column-width="5cm"/></style:style>
  <style:style style:name="co2" style:family="table-column"><style:table-column-properties style:column-width="2.5cm"/></style:style>
  <style:style style:name="ro1" style:family="table-row"><style:table-row-properties style:row-height="1.2cm" style:use-optimal-row-height="false"/></style:style>
  <style:style style:name="ta1" style:family="table"><style:table-properties table:display="true"/></style:style>
  <style:style style:name="ta2" style:family="table"><style:table-properties table:display="false"/></style:style>
  <style:style style:name="ce1" style:family="table-cell" style:data-style-name="N2"/>
  <style:style style:name="ce2" style:family="table-cell" style:data-style-name="D1"/>
  <style:style style:name="T1" style:family="text"><style:text-properties fo:font-weight="bold"/></style:style>
  <style:style style:name="T2" style:family="text"><style:text-properties fo:font-style="italic"/></style:style>
  <style:style style:name="T3" style:family="text"><style:text-properties fo:color="#c00000"/></style:style>
  <style:style style:name="T4" style:family="text"><style:text-properties style:text-position="super 58%"/></style:style>
 </office:automatic-styles>
 <office:body><office:spreadsheet>
  <table:table table:name="Report" table:style-name="ta1">
   <table:table-column table:style-name="co1"/><table:table-column table:style-name="co2" table:number-columns-repeated="3"/>
   <table:table-row table:style-name="ro1">
    <table:table-cell office:value-type="string" table:number-columns-spanned="2"><text:p>Quarterly report</text:p></table:table-cell>
    <table:covered-table-cell/>
    <table:table-cell office:value-type="string"><text:p>Shared label</text:p></table:table-cell>
    <table:table-cell office:value-type="string"><text:p>Shared label</text:p></table:table-cell>
   </table:table-row>
   <table:table-row>
    <table:table-cell office:value-type="string"><text:p>Sales rose <text:span text:style-name="T1">sharply</text:span> in <text:span text:style-name="T2">spring</text:span>. Costs fell <text:span text:style-name="T3">slightly</text:span>.</text:p></table:table-cell>
    <table:table-cell office:value-type="float" office:value="1234.5" table:style-name="ce1"><text:p>1,234.50</text:p></table:table-cell>
    <table:table-cell office:value-type="date" office:date-value="2024-03-15" table:style-name="ce2"><text:p>2024-03-15</text:p></table:table-cell>
    <table:table-cell office:value-type="string"><text:p>Shared label</text:p></table:table-cell>
   </table:table-row>
   <table:table-row>
    <table:table-cell office:value-type="string"><text:p>E = mc<text:span text:style-name="T4">2</text:span> holds.</text:p></table:table-cell>
    <table:table-cell office:value-type="string"><text:p>First line.</text:p><text:p>Second line.</text:p></table:table-cell>
    <table:table-cell office:value-type="string"><text:p>中文文本。第二句。</text:p></table:table-cell>
    <table:table-cell office:value-type="string"><text:p>Shared label</text:p></table:table-cell>
   </table:table-row>
  </table:table>
  <table:table table:name="Notes" table:style-name="ta1">
   <table:table-row>
    <table:table-cell office:value-type="string"><text:p>Shared label</text:p></table:table-cell>
    <table:table-cell office:value-type="string"><text:p>Notes sheet text.</text:p></table:table-cell>
    <table:table-cell office:value-type="float" office:value="42"><text:p>42</text:p></table:table-cell>
   </table:table-row>
  </table:table>
  <table:table table:name="Hidden" table:style-name="ta2">
   <table:table-row>
    <table:table-cell office:value-type="string"><text:p>Hidden sheet text.</text:p></table:table-cell>
   </table:table-row>
  </table:table>
 </office:spreadsheet></office:body>
</office:document>
"""


def make_libreoffice(work):
    source = os.path.join(work, "features.fods")
    with open(source, "w", encoding="utf-8") as out:
        out.write(FODS)
    profile = "file://" + os.path.join(work, "profile")
    subprocess.run(["soffice", "-env:UserInstallation=" + profile, "--headless", "--convert-to",
                    "xlsx:Calc MS Excel 2007 XML", "--outdir", work, source],
                   check=True, stdout=subprocess.DEVNULL)
    shutil.copy(os.path.join(work, "features.xlsx"), os.path.join(HERE, "lo-features.xlsx"))


def make_xlsxwriter():
    book = xlsxwriter.Workbook(os.path.join(HERE, "xlsxwriter-rich.xlsx"))
    bold = book.add_format({"bold": True})
    italic = book.add_format({"italic": True})
    red = book.add_format({"font_color": "red"})
    sheet = book.add_worksheet("Data")
    sheet.write_string("A1", "Plain shared text.")
    sheet.write_string("A2", "Plain shared text.")
    sheet.write_rich_string("B1", "Start ", bold, "bold part", " then ", italic, "italic end.")
    sheet.write_rich_string("B2", red, "Red first. ", "Plain second.")
    sheet.write_string("C1", "Line one\nLine two")
    sheet.write_number("C2", 3.25)
    sheet.write_formula("D1", "=C2*2", None, 6.5)
    second = book.add_worksheet("More")
    second.write_string("A1", "Second sheet.")
    book.close()


def make_openpyxl():
    book = openpyxl.Workbook()
    sheet = book.active
    sheet.title = "Inline"
    sheet["A1"] = "Inline text is not shared."
    sheet["B1"] = 12
    sheet["A2"] = "中文"
    book.save(os.path.join(HERE, "openpyxl-inline.xlsx"))


def main():
    work = tempfile.mkdtemp()
    try:
        make_libreoffice(work)
    finally:
        shutil.rmtree(work)
    make_xlsxwriter()
    make_openpyxl()


if __name__ == "__main__":
    main()
