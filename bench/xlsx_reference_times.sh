#!/usr/bin/env bash
# Times two outside readers on the Excel benchmark's workbook, for comparison with
# qelt_xlsx_processor_bench: Debian's openpyxl reading every cell value in read-only mode, and
# LibreOffice Calc converting the workbook to CSV headless, less its time for a one-cell workbook
# (its start-up). Each is run three times; the median is printed.
#   bench/xlsx_reference_times.sh [build/bin]
set -euo pipefail
bin=${1:-build/bin}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$bin/qelt_xlsx_bench_workbook" "$work/large.xlsx"
/usr/bin/python3 - "$work/small.xlsx" <<'PY'
import sys, openpyxl
book = openpyxl.Workbook()
book.active["A1"] = "one cell"
book.save(sys.argv[1])
PY

seconds() { local start end; start=$(date +%s.%N); "$@" > /dev/null 2>&1; end=$(date +%s.%N); echo "$end - $start" | bc; }
median() { printf '%s\n' "$@" | sort -n | sed -n 2p; }

read_all() {
  /usr/bin/python3 - "$1" <<'PY'
import sys, openpyxl
book = openpyxl.load_workbook(sys.argv[1], read_only=True)
count = 0
for sheet in book.worksheets:
    for row in sheet.iter_rows(values_only=True):
        for value in row:
            count += value is not None
print(count)
PY
}
convert() {
  soffice -env:UserInstallation="file://$work/profile" --headless --norestore --convert-to csv --outdir "$work/out" "$1"
}

convert "$work/small.xlsx" > /dev/null 2>&1  # the profile is made once, outside the timing
openpyxl_runs=(); startup_runs=(); calc_runs=()
for _ in 1 2 3; do
  openpyxl_runs+=("$(seconds read_all "$work/large.xlsx")")
  startup_runs+=("$(seconds convert "$work/small.xlsx")")
  calc_runs+=("$(seconds convert "$work/large.xlsx")")
done
calc=$(median "${calc_runs[@]}"); startup=$(median "${startup_runs[@]}")
echo "openpyxl read-only, every value: $(median "${openpyxl_runs[@]}") s (runs: ${openpyxl_runs[*]})"
echo "LibreOffice Calc to CSV: $calc s, one-cell workbook $startup s, difference $(echo "$calc - $startup" | bc) s"
