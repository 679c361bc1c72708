#!/usr/bin/env bash
# Times outside tools on the units of qelt_search_qa_bench, for comparison with it: GNU grep
# counting the sources that hold the plain word and the regular expression of the search
# benchmarks, and translate-toolkit's pofilter running its default checks over the units as a PO
# file. Each is run three times; the median is printed in seconds.
#   bench/search_qa_reference_times.sh [build/bin]
set -euo pipefail
bin=${1:-build/bin}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$bin/qelt_search_bench_units" "$work/sources.txt" "$work/units.po"

# The output goes to a file: GNU grep stops at the first match when it writes to /dev/null.
seconds() { local start end; start=$(date +%s.%N); "$@" > "$work/out" 2>&1 || true; end=$(date +%s.%N); echo "$end - $start" | bc; }
median() { printf '%s\n' "$@" | sort -n | sed -n 2p; }
three() { median "$(seconds "$@")" "$(seconds "$@")" "$(seconds "$@")"; }

echo "grep -F: $(three grep -F -c eaaa "$work/sources.txt")"
echo "grep -E: $(three grep -E -c '[0-9]+ \(A[0-9]+\)' "$work/sources.txt")"
echo "pofilter: $(three pofilter "$work/units.po" "$work/report.po")"
