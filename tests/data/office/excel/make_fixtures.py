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
bilingual-openpyxl.xlsx  python3-openpyxl: a bilingual sheet (texts, numbers, a row with column A
                     only, leading spaces, notes in some rows, a gap before the last row).
bilingual-lo.xlsx    the same workbook saved again by LibreOffice Calc (shared strings, styles).
bilingual-second-sheet.xlsx  python3-openpyxl: an empty first sheet, the pairs on the second.
xlsxwriter-table.xlsx  python3-xlsxwriter: a table whose header cells are shared strings (one of
                     them shown by a cell outside the table too), a calculated column and a
                     structured reference; strings with a control character and a carriage return
                     (written as escapes) and a literal "_x0041_".
lo-table.xlsx        the same workbook saved again by LibreOffice Calc.
number-formats.xlsx  python3-openpyxl: column A a format code, column B a value shown with it.
number-formats.csv   LibreOffice Calc's CSV of number-formats.xlsx with the cells as shown, in
                     English (filter options 44,34,76,1,,1033,false,true,true): the reference
                     the number-format tests compare their text with.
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


def make_tables(work):
    source = os.path.join(work, "xlsxwriter-table.xlsx")
    book = xlsxwriter.Workbook(source)
    sheet = book.add_worksheet("Prices")
    sheet.add_table("A1:C4", {"name": "Prices",
                              "columns": [{"header": "Name"}, {"header": "Price"},
                                          {"header": "Total", "formula": "=[@Price]*2"}],
                              "data": [["Apple", 3], ["Pear", 4], ["Plum", 5]]})
    sheet.write_string("A6", "Data\x1b[32m1 is coloured.")
    sheet.write_string("A7", "Column\r\n4")
    sheet.write_string("A8", "Keep _x0041_ as written.")
    sheet.write_formula("B6", "=SUM(Prices[Price])", None, 12)
    sheet.write_string("A9", "Name")
    book.close()
    shutil.copy(source, os.path.join(HERE, "xlsxwriter-table.xlsx"))
    saved = os.path.join(work, "saved-table")
    os.mkdir(saved)
    profile = "file://" + os.path.join(work, "profile")
    subprocess.run(["soffice", "-env:UserInstallation=" + profile, "--headless", "--convert-to",
                    "xlsx:Calc MS Excel 2007 XML", "--outdir", saved, source], check=True, stdout=subprocess.DEVNULL)
    shutil.copy(os.path.join(saved, "xlsxwriter-table.xlsx"), os.path.join(HERE, "lo-table.xlsx"))


def make_openpyxl():
    book = openpyxl.Workbook()
    sheet = book.active
    sheet.title = "Inline"
    sheet["A1"] = "Inline text is not shared."
    sheet["B1"] = 12
    sheet["A2"] = "中文"
    book.save(os.path.join(HERE, "openpyxl-inline.xlsx"))


# (code, value): numbers, percentages, fractions, scientific, dates, times and durations.
NUMBER_FORMATS = [
    ("0", 2.5), ("0", 3.5), ("0", -0.2), ("0.00", 1234.5678), ("#,##0", 1234567), ("#,##0.00", 1234567.891),
    ("#,##0.00", -5), ("#,##0,", 1234567), ("0.0,,", 1234567), ("000.0", 5.25), ("#.##", 0.5), ("#.##", 1),
    ("??.??", 1.5), ("0%", 0.125), ("0.0%", 0.125), ("0.00%", 0.5), ("0%", 0.5),
    ("$#,##0_);($#,##0)", -1234), ("$#,##0_);($#,##0)", 1234), ("$#,##0.00_);[Red]($#,##0.00)", -1234.5),
    ("#,##0 ;(#,##0)", -42), ("#,##0.00;(#,##0.00)", -42.5), ('0" kg"', 5), ("\\$0", 5), ("0_)", 5),
    ("[<=100]0;0", 150), ("[Red][<=100]0;0", 50), ("[>=100]0;[<0]0;0.0", 5), ('0;-0;"zero"', 0), ("0;(0)", -2),
    ("0.00E+00", 12345), ("0.00E+00", 0.00012345), ("0.00E+00", -12345), ("0.00E+00", 0), ("##0.0E+0", 12345),
    ("##0.0E+0", 0.5), ("# ?/?", 1.5), ("# ?/?", -1.5), ("# ?/?", 0.25), ("# ??/??", 3), ("# ??/??", 3.14159),
    ("?/4", 1.75), ("# ?/4", 1.5), ("?/??", 0.5), ("0/0", 0.333), ("# ?/? \"in\"", 2.5),
    ("m/d/yyyy", 1), ("m/d/yyyy", 61), ("m/d/yyyy", 45292), ("yyyy-mm-dd", 45366), ("d-mmm-yy", 45292),
    ("d-mmm", 45292), ("mmm-yy", 45292), ("dddd, mmmm d", 45292), ("ddd d mmm yyyy", 45293), ("mmmmm", 45292),
    ("m/d/yy h:mm", 45292.75), ("h:mm AM/PM", 0.5), ("h:mm AM/PM", 0), ("h:mm AM/PM", 0.75), ("h:mm:ss AM/PM", 0.3),
    ("h:mm", 0.75), ("h:mm:ss", 0.75), ("h:mm:ss", 0.999988), ("hh:mm:ss.00", 0.5000072338), ("mm:ss", 0.01),
    ("[h]:mm:ss", 1.0625), ("[mm]:ss", 0.5), ("[ss]", 0.01), ("[h]:mm", 2.25), ("mm:ss.0", 0.0000072338),
    ('yyyy"年"m"月"d"日"', 45292), ("@", 5), ("General", 0.1), ("General", 1234567),
]


def make_number_formats(work):
    book = openpyxl.Workbook()
    sheet = book.active
    sheet.title = "Formats"
    for row, (code, value) in enumerate(NUMBER_FORMATS, start=1):
        sheet.cell(row=row, column=1, value=code).number_format = "@"
        cell = sheet.cell(row=row, column=2, value=value)
        cell.number_format = code
    book.save(os.path.join(HERE, "number-formats.xlsx"))
    profile = "file://" + os.path.join(work, "profile")
    subprocess.run(["soffice", "-env:UserInstallation=" + profile, "--headless", "--convert-to",
                    "csv:Text - txt - csv (StarCalc):44,34,76,1,,1033,false,true,true", "--outdir", work,
                    os.path.join(HERE, "number-formats.xlsx")], check=True, stdout=subprocess.DEVNULL)
    shutil.copy(os.path.join(work, "number-formats.csv"), os.path.join(HERE, "number-formats.csv"))


def fill_bilingual(sheet):
    sheet["A1"], sheet["B1"], sheet["C1"] = "Hello world.", "你好，世界。", "first note"
    sheet["A2"], sheet["B2"] = 1.5, 2
    sheet["A3"] = "Only column A."
    sheet["A4"], sheet["B4"] = "  Leading spaces.", "  前面有空格。"
    sheet["A6"], sheet["B6"], sheet["C6"] = "Last row.", "最后一行。", "  last note  "


def make_bilingual(work):
    book = openpyxl.Workbook()
    fill_bilingual(book.active)
    source = os.path.join(work, "bilingual-openpyxl.xlsx")
    book.save(source)
    shutil.copy(source, os.path.join(HERE, "bilingual-openpyxl.xlsx"))
    saved = os.path.join(work, "saved")
    os.mkdir(saved)
    profile = "file://" + os.path.join(work, "profile")
    subprocess.run(["soffice", "-env:UserInstallation=" + profile, "--headless", "--convert-to",
                    "xlsx:Calc MS Excel 2007 XML", "--outdir", saved, source], check=True, stdout=subprocess.DEVNULL)
    shutil.copy(os.path.join(saved, "bilingual-openpyxl.xlsx"), os.path.join(HERE, "bilingual-lo.xlsx"))
    book = openpyxl.Workbook()
    book.active.title = "Empty"
    fill_bilingual(book.create_sheet("Pairs"))
    book.save(os.path.join(HERE, "bilingual-second-sheet.xlsx"))


def main():
    work = tempfile.mkdtemp()
    try:
        make_libreoffice(work)
        make_number_formats(work)
        make_bilingual(work)
        make_tables(work)
    finally:
        shutil.rmtree(work)
    make_xlsxwriter()
    make_openpyxl()


if __name__ == "__main__":
    main()
