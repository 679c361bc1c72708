#!/usr/bin/env bash
# Repacks Debian's stardict-xmlittre (installed from bench/stardict_packages.txt when missing) as a
# bzip2-compressed GNU tar archive, times the two outside decompressions that opening it must stay
# close to — bzip2 -dc of the archive and gzip -dc of its .dict.dz — and runs the dictionary
# benchmark on the archive. Each outside command runs three times; the median is printed.
#   bench/stardict_reference_times.sh [build/bin]
set -euo pipefail
bin=${1:-build/bin}
here=$(cd "$(dirname "$0")" && pwd)
missing=()
while read -r package; do
  [[ -z "$package" || "$package" == \#* ]] && continue
  dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null | grep -q installed || missing+=("$package")
done < "$here/stardict_packages.txt"
if ((${#missing[@]})); then
  DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 install -y --no-install-recommends "${missing[@]}"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/XMLittre"
cp /usr/share/stardict/dic/XMLittre.{ifo,idx,dict.dz} "$work/XMLittre/"
tar -cjf "$work/XMLittre.tar.bz2" -C "$work" XMLittre

seconds() { local start end; start=$(date +%s.%N); "$@" > /dev/null; end=$(date +%s.%N); echo "$end - $start" | bc; }
median() { printf '%s\n' "$@" | sort -n | sed -n 2p; }
bzip2_runs=(); gzip_runs=()
for _ in 1 2 3; do
  bzip2_runs+=("$(seconds bzip2 -dc "$work/XMLittre.tar.bz2")")
  gzip_runs+=("$(seconds gzip -dc "$work/XMLittre/XMLittre.dict.dz")")
done
bzip2_median=$(median "${bzip2_runs[@]}"); gzip_median=$(median "${gzip_runs[@]}")
echo "bzip2 -dc archive: $bzip2_median s (runs: ${bzip2_runs[*]})"
echo "gzip -dc .dict.dz: $gzip_median s (runs: ${gzip_runs[*]})"
echo "sum: $(echo "$bzip2_median + $gzip_median" | bc) s"
QELT_STARDICT_ARCHIVE="$work/XMLittre.tar.bz2" "$bin/qelt_dictionary_bench" --benchmark_report_aggregates_only=false
