#!/usr/bin/env bash
# Makes the PowerPoint fixtures of the processor tests with LibreOffice Impress (headless) from
# the hand-made flat presentations beside this script. The outputs are committed; run this
# again only to remake them:
#   apt-get install -y libreoffice-impress
#   tests/data/office/powerpoint/make_fixtures.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
soffice -env:UserInstallation="file://$work/profile" --headless --convert-to pptx --outdir "$work" \
  "$here/lo-features.fodp" > /dev/null
cp "$work/lo-features.pptx" "$here/lo-features.pptx"
