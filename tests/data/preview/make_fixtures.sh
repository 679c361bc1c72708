#!/bin/sh
# Makes the metafile fixtures of the picture converter tests with LibreOffice Draw from picture.svg:
# picture.emf and picture.wmf. The outputs are committed; run this again only to remake them.
set -eu
cd "$(dirname "$0")"
profile=$(mktemp -d)
trap 'rm -rf "$profile"' EXIT
for format in emf wmf; do
  soffice -env:UserInstallation="file://$profile" --headless --convert-to "$format" picture.svg >/dev/null
done
