#!/usr/bin/env bash
# Times LibreOffice Impress opening the PowerPoint benchmark's presentation and saving it as
# .pptx headless, less its time for a one-slide presentation (its start-up), for comparison with
# qelt_pptx_processor_bench. Each is run three times; the median is printed.
#   bench/pptx_reference_times.sh [build/bin]
set -euo pipefail
bin=${1:-build/bin}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$bin/qelt_pptx_bench_presentation" "$work/large.pptx"
"$bin/qelt_pptx_bench_presentation" "$work/small.pptx" 1

seconds() { local start end; start=$(date +%s.%N); "$@" > /dev/null 2>&1; end=$(date +%s.%N); echo "$end - $start" | bc; }
median() { printf '%s\n' "$@" | sort -n | sed -n 2p; }
convert() {
  soffice -env:UserInstallation="file://$work/profile" --headless --norestore --convert-to pptx --outdir "$work/out" "$1"
}

convert "$work/small.pptx" > /dev/null 2>&1  # the profile is made once, outside the timing
startup_runs=(); impress_runs=()
for _ in 1 2 3; do
  startup_runs+=("$(seconds convert "$work/small.pptx")")
  impress_runs+=("$(seconds convert "$work/large.pptx")")
done
impress=$(median "${impress_runs[@]}"); startup=$(median "${startup_runs[@]}")
echo "LibreOffice Impress pptx to pptx: $impress s, one-slide presentation $startup s, difference $(echo "$impress - $startup" | bc) s (runs: ${impress_runs[*]})"
