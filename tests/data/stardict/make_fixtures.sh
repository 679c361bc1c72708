#!/usr/bin/env bash
# Makes the StarDict archives that the dictionary tests open. Dictionaries are written by
# stardict-text2bin of Debian's stardict-tools (which compresses the text with Debian's dictzip)
# and packed with GNU tar and bzip2; the damaged files no tool writes are made here from good ones.
#   fruits.tar.bz2         type "m", a .syn ("pomme" for "apple"), English headwords of two cases
#   fruits-posix.tar.bz2   the same packed in the POSIX format (the reader refuses it)
#   long-names.tar.bz2     the same under a folder name of 120 bytes (GNU long-name records)
#   two-ifo.tar.bz2        the type "g" dictionary first, then fruits: the first .ifo counts
#   no-dict.tar.bz2        fruits without its .dict.dz
#   cut-idx.tar.bz2        fruits with its .idx cut in the middle of the last record
#   bad-wordcount.tar.bz2  fruits with "wordcount=many"
#   type-{m,g,h,x,k}.tar.bz2  one entry "w" of each type
# Run it from anywhere; it rewrites the archives in its own folder.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
text2bin=/usr/lib/stardict-tools/stardict-text2bin

# dictionary <folder> <stem> <book name> <articles XML>
dictionary() {
  mkdir -p "$work/$1"
  cat > "$work/$2.xml" <<XML
<?xml version="1.0" encoding="UTF-8" ?>
<stardict><info><version>3.0.0</version><bookname>$3</bookname></info>
$4
</stardict>
XML
  "$text2bin" "$work/$2.xml" "$work/$1/$2.ifo" > /dev/null 2>&1
}
article() {  # <type> <key> <definition> [synonym]
  local synonym=""
  [[ $# -gt 3 ]] && synonym="<synonym>$4</synonym>"
  printf '<article><key>%s</key>%s<definition type="%s"><![CDATA[%s]]></definition></article>\n' "$2" "$synonym" "$1" "$3"
}
pack() {  # <archive> <tar options...> <files...>
  local archive=$1
  shift
  tar -cjf "$here/$archive" -C "$work" "$@"
}

dictionary fruits fruits "Fruits" "$(article m apple '  a fruit <red> & green' pomme; article m Apple 'a company'; article m pear 'another fruit')"
fruit_files=(fruits/fruits.ifo fruits/fruits.idx fruits/fruits.syn fruits/fruits.dict.dz)
pack fruits.tar.bz2 "${fruit_files[@]}"
pack fruits-posix.tar.bz2 --format=posix "${fruit_files[@]}"

long=$(printf 'l%.0s' $(seq 120))
mkdir -p "$work/$long"
cp "$work"/fruits/fruits.* "$work/$long/"
pack long-names.tar.bz2 "$long"/fruits.ifo "$long"/fruits.idx "$long"/fruits.syn "$long"/fruits.dict.dz

dictionary type-m type-m "Type m" "$(article m w 'plain <text>')"
dictionary type-g type-g "Type g" "$(article g w 'first line
second line')"
dictionary type-h type-h "Type h" "$(article h w '<b>bold</b> text')"
dictionary type-x type-x "Type x" "$(article x w '<k>w</k><ex>an example</ex>')"
dictionary type-k type-k "Type k" "$(article k w '<单词原型>w</单词原型>')"
for type in m g h x k; do
  pack "type-$type.tar.bz2" "type-$type/type-$type.ifo" "type-$type/type-$type.idx" "type-$type/type-$type.dict.dz"
done

pack two-ifo.tar.bz2 type-g/type-g.ifo type-g/type-g.idx type-g/type-g.dict.dz "${fruit_files[@]}"
pack no-dict.tar.bz2 fruits/fruits.ifo fruits/fruits.idx

mkdir -p "$work/cut/fruits" "$work/count/fruits"
cp "$work"/fruits/fruits.* "$work/cut/fruits/"
size=$(stat -c %s "$work/fruits/fruits.idx")
head -c $((size - 3)) "$work/fruits/fruits.idx" > "$work/cut/fruits/fruits.idx"
tar -cjf "$here/cut-idx.tar.bz2" -C "$work/cut" fruits/fruits.ifo fruits/fruits.idx fruits/fruits.dict.dz
cp "$work"/fruits/fruits.* "$work/count/fruits/"
sed -i 's/^wordcount=.*/wordcount=many/' "$work/count/fruits/fruits.ifo"
tar -cjf "$here/bad-wordcount.tar.bz2" -C "$work/count" fruits/fruits.ifo fruits/fruits.idx fruits/fruits.dict.dz
