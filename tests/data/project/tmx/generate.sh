#!/bin/sh
# Makes the TMX fixtures written by other tools from the inputs beside this script:
# - po2tmx of Debian's translate-toolkit, from messages.po;
# - OmegaT (Debian's omegat, run headless), from the project in omegat_project/, whose memory
#   tm/auto/seed.tmx translates its page; OmegaT writes its project memories on translation.
# The outputs are committed, so the tests never need the tools; run this again only to renew them.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
cd "$here"

# The codes as po2tmx writes them by default, which the project's languages do not recognise.
po2tmx --progress=none -l zh-CN -i messages.po -o po2tmx_default_codes.tmx
# Codes the project's languages recognise.
po2tmx --progress=none --source-language=en-us -l zh-cn -i messages.po -o po2tmx_project_codes.tmx

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r omegat_project "$work/project"
mkdir -p "$work/project/target" "$work/project/glossary" "$work/project/dictionary" "$work/project/omegat" \
  "$work/home"
HOME="$work/home" java -Djava.awt.headless=true -Djava.library.path=/usr/lib/jni -Duser.home="$work/home" \
  -jar /usr/share/omegat/OmegaT.jar "$work/project" --mode=console-translate >"$work/omegat.log" 2>&1
# TMX 1.4 with the inline tags as bpt/ept elements, and TMX 1.1 with OmegaT's own tags as text.
cp "$work/project/project-level2.tmx" omegat_level2.tmx
cp "$work/project/project-omegat.tmx" omegat_tags_as_text.tmx
