#!/bin/sh
# Makes the TMX fixtures written by another tool (po2tmx of Debian's translate-toolkit) from
# messages.po. The outputs are committed, so the tests never need the tool; run this again only
# to renew them.
set -eu
cd "$(dirname "$0")"
# The codes as the tool writes them by default: the project's languages do not recognise them.
po2tmx --progress=none -l zh-CN -i messages.po -o po2tmx_default_codes.tmx
# Codes the project's languages recognise.
po2tmx --progress=none --source-language=en-us -l zh-cn -i messages.po -o po2tmx_project_codes.tmx
