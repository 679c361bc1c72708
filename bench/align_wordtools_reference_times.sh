#!/bin/sh
# Times the reference tools on the benchmark's own inputs: the sort pipeline over the counting text
# and the length-based aligner of Debian's python3-nltk over the 1,000-sentence document pair.
# Usage: bench/align_wordtools_reference_times.sh build/bin
set -e
bin=${1:-build/bin}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$bin/qelt_write_align_wordtools_inputs" "$work/text.txt" "$work/lengths.txt"
echo "sort pipeline over $(wc -w <"$work/text.txt") words:"
/usr/bin/time -f "  %e s, %M KB" sh -c "LC_ALL=C tr -s ' ' '\n' <'$work/text.txt' | LC_ALL=C sort | uniq -c >/dev/null"
echo "python3-nltk align_blocks over the 1,000-sentence pair:"
/usr/bin/python3 - "$work/lengths.txt" <<'PY'
import sys, time
from nltk.translate.gale_church import align_blocks
lines = open(sys.argv[1]).read().split('\n')
sources = [int(x) for x in lines[1].split()]
targets = [int(x) for x in lines[2].split()]
start = time.perf_counter()
align_blocks(sources, targets)
print("  %.3f s" % (time.perf_counter() - start))
PY
