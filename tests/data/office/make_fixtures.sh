#!/usr/bin/env bash
# Makes the Office fixtures of the office tests with LibreOffice (headless) and the zip command.
# The outputs are committed; run this again only to remake them:
#   apt-get install -y libreoffice-writer libreoffice-calc libreoffice-impress zip
#   tests/data/office/make_fixtures.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat > "$work/sample.html" <<'HTML'
<html><head><meta charset="utf-8"><title>Sample</title></head><body>
<h1>Quarterly report</h1>
<p>The <b>first</b> paragraph &amp; its <i>second</i> sentence.</p>
<p>第二段：中文文本。</p>
<table border="1"><tr><td>Cell A1</td><td>Cell B1</td></tr><tr><td>Cell A2</td><td>单元格</td></tr></table>
</body></html>
HTML

cat > "$work/sample.csv" <<'CSV'
Name,Amount,Note
Apples,12,"red, green"
梨,7,中文
CSV

cat > "$work/sample.fodp" <<'FODP'
<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
  xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"
  xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
  xmlns:presentation="urn:oasis:names:tc:opendocument:xmlns:presentation:1.0"
  xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"
  office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.presentation">
 <office:body><office:presentation>
  <draw:page draw:name="page1">
   <draw:frame svg:x="2cm" svg:y="2cm" svg:width="20cm" svg:height="3cm">
    <draw:text-box><text:p>Slide title</text:p></draw:text-box>
   </draw:frame>
   <draw:frame svg:x="2cm" svg:y="6cm" svg:width="20cm" svg:height="8cm">
    <draw:text-box><text:p>First point</text:p><text:p>第二点</text:p></draw:text-box>
   </draw:frame>
  </draw:page>
 </office:presentation></office:body>
</office:document>
FODP

profile="file://$work/profile"
# convert FILTER FILE [IMPORT OPTIONS...]
convert() {
  soffice -env:UserInstallation="$profile" --headless "${@:3}" --convert-to "$1" --outdir "$work" "$2" > /dev/null
}
convert 'docx:MS Word 2007 XML' "$work/sample.html"
# The CSV is read as UTF-8 (character set 76), comma-separated, quoted by '"', from line 1;
# without it the Chinese cells would be read in the machine's legacy character set.
convert xlsx "$work/sample.csv" '--infilter=Text - txt - csv (StarCalc):44,34,76,1'
convert pptx "$work/sample.fodp"
cp "$work/sample.docx" "$here/libreoffice.docx"
cp "$work/sample.xlsx" "$here/libreoffice.xlsx"
cp "$work/sample.pptx" "$here/libreoffice.pptx"

# Archives of the zip command: one stored and one deflated entry, and one with a data descriptor
# (written to a pipe, so the sizes follow the data).
mkdir -p "$work/zip"
printf 'stored text\n' > "$work/zip/stored.txt"
for i in $(seq 1 200); do printf 'line %d of a text that compresses well\n' "$i"; done > "$work/zip/deflated.txt"
(cd "$work/zip" && zip -q -X -0 "$work/plain.zip" stored.txt && zip -q -X -9 "$work/plain.zip" deflated.txt)
(cd "$work/zip" && cat deflated.txt | zip -q -X -9 - - | cat > "$work/streamed.zip")
cp "$work/plain.zip" "$work/streamed.zip" "$here/"
