#!/usr/bin/env bash
# Makes the zip archives that the archive reader's tests read back byte for byte:
#   content/          the files put into every archive (committed, the expected bytes)
#   zip_plain.zip     by the zip command: deflated and stored entries, a folder, a UTF-8 name
#   zip_password.zip  by the zip command with -P (traditional encryption), password "qelt-测试"
#   python.zip        by Python's zipfile: stored and deflated entries at two levels
# Run it from anywhere; it rewrites the archives in its own folder.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cd "$here"

rm -rf content
mkdir -p content/目录
printf 'Hello, archive!\n' > content/hello.txt
: > content/empty.txt
/usr/bin/python3 - <<'PY'
lines = ["line %04d of a text that deflates well\n" % i for i in range(600)]
open("content/lorem.txt", "w").write("".join(lines))
open("content/binary.bin", "wb").write(bytes((i * 7 + i // 3) % 256 for i in range(5000)))
open("content/目录/中文.txt", "w", encoding="utf-8").write("中文内容，第二行。\n" * 50)
PY

rm -f zip_plain.zip zip_password.zip python.zip
(cd content && zip -X -q -r ../zip_plain.zip hello.txt lorem.txt 目录 && zip -X -q -0 ../zip_plain.zip binary.bin empty.txt)
(cd content && zip -X -q -r -P 'qelt-测试' ../zip_password.zip hello.txt lorem.txt 目录 &&
  zip -X -q -0 -P 'qelt-测试' ../zip_password.zip binary.bin empty.txt)
/usr/bin/python3 - <<'PY'
import zipfile
with zipfile.ZipFile("python.zip", "w") as archive:
    archive.write("content/hello.txt", "hello.txt", compress_type=zipfile.ZIP_STORED)
    archive.write("content/lorem.txt", "lorem.txt", compress_type=zipfile.ZIP_DEFLATED, compresslevel=9)
    archive.write("content/binary.bin", "binary.bin", compress_type=zipfile.ZIP_DEFLATED, compresslevel=1)
    archive.write("content/empty.txt", "empty.txt", compress_type=zipfile.ZIP_DEFLATED)
    archive.write("content/目录/中文.txt", "目录/中文.txt", compress_type=zipfile.ZIP_DEFLATED)
PY
