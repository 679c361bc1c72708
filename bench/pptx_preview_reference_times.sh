#!/usr/bin/env bash
# Times LibreOffice Impress exporting the preview benchmark's generated 100-slide presentation as
# HTML and as SVG headless, less its time for a one-slide presentation (its start-up), for
# comparison with BM_PreviewPagePptx of qelt_pptx_processor_bench. Each is run three times; the
# median is printed.
#   bench/pptx_preview_reference_times.sh [build/bin] [slides]
set -euo pipefail
bin=${1:-build/bin}
slides=${2:-100}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$bin/qelt_pptx_bench_presentation" "$work/large.pptx" "$slides" preview
"$bin/qelt_pptx_bench_presentation" "$work/small.pptx" 1 preview

seconds() { local start end; start=$(date +%s.%N); "$@" > /dev/null 2>&1; end=$(date +%s.%N); echo "$end - $start" | bc; }
median() { printf '%s\n' "$@" | sort -n | sed -n 2p; }
convert() {
  soffice -env:UserInstallation="file://$work/profile" --headless --norestore --convert-to "$1" --outdir "$work/out" "$2"
}

convert html "$work/small.pptx" > /dev/null 2>&1  # the profile is made once, outside the timing
for format in html svg; do
  startup_runs=(); impress_runs=()
  for _ in 1 2 3; do
    startup_runs+=("$(seconds convert "$format" "$work/small.pptx")")
    impress_runs+=("$(seconds convert "$format" "$work/large.pptx")")
  done
  impress=$(median "${impress_runs[@]}"); startup=$(median "${startup_runs[@]}")
  echo "LibreOffice Impress $slides slides to $format: $impress s, one-slide presentation $startup s," \
       "difference $(echo "$impress - $startup" | bc) s (runs: ${impress_runs[*]})"
done
