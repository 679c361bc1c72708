#!/bin/sh
# Writes the plain-text fixtures of the text processor tests into this folder. The GB18030 file
# goes through iconv so that its bytes come from an encoder other than ours.
set -eu
cd "$(dirname "$0")"

chinese='翻译记忆库。术语库！\n第二行。\n'
printf "$chinese" > utf8.txt
{ printf '\357\273\277'; printf "$chinese"; } > utf8_bom.txt
{ printf '\377\376'; printf "$chinese" | iconv -f UTF-8 -t UTF-16LE; } > utf16le.txt
printf "$chinese" | iconv -f UTF-8 -t GB18030 > gb18030.txt
# CR LF, LF, LF CR and a lone CR between the lines.
printf 'First line.\r\nSecond line.\nThird line.\n\rFourth line.\rFifth line.' > line_breaks.txt
: > empty.txt
printf ' \t\r\n\n   \n\t\n' > blank.txt

# A real hard-wrapped text: the GNU GPL version 3 as Debian ships it (verbatim copying is permitted).
cp /usr/share/common-licenses/GPL-3 GPL-3.txt
