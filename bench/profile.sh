#!/usr/bin/env bash
# Where a run's time goes, from perf: records RUNS runs of `QUIPSTER ARGS...` (each after the
# compiled files are removed when ARGS hold /M) on N synthetic taglines, with bench_floor's
# run beside each for comparison, and prints the samples grouped by system call, page faults
# and the program's own functions (bench/perf_groups.py), then perf's own top symbols.
# Needs perf (Debian's linux-perf) and, for the kernel's symbols, root.
# Usage: bench/profile.sh QUIPSTER N RUNS ARGS...   e.g. bench/profile.sh build-bench/quipster 10000 300 /M /O /N
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
quipster="$(realpath "$1")"
count="$2"
runs="$3"
shift 3
work="$(mktemp -d "${TMPDIR:-/tmp}/quipster-profile.XXXXXX")"
trap 'rm -rf "$work"' EXIT
floor="$work/bench_floor"
c++ -O2 -static -o "$floor" "$root/bench/floor.cc" 2>/dev/null || c++ -O2 -o "$floor" "$root/bench/floor.cc"
cd "$work"
python3 "$root/bench/gen_source.py" "$count" 1 Test1.txt entries >/dev/null
printf 'Hello,\r\n\r\nA test.\r\n\r\n--- GoldED 3.0.1\r\n * Origin: Bench Point (2:280/1.1)\r\n' >GOLDED.MSG
"$quipster" /M /D </dev/null >/dev/null 2>&1
line_size="$(stat -c %s Test1.dta)"
index_size="$(stat -c %s Test1.idx)"
cp "$quipster" "$work/quipster"  # the samples are told apart by the command's name
cat >loop.sh <<LOOP
for i in \$(seq $runs); do
  case " $* " in *" /M "*) rm -f Test1.dta Test1.idx ;; esac
  ./quipster $* </dev/null >/dev/null 2>&1 || true
  rm -f floor.dta floor.idx
  ./bench_floor Test1.txt floor.dta $line_size floor.idx $index_size
done
LOOP
sync
echo "load average (1 min) before: $(cut -d' ' -f1 /proc/loadavg)"
perf record -q -e cpu-clock -F 20000 -g -o perf.data -- bash loop.sh 2>/dev/null
echo "load average (1 min) after: $(cut -d' ' -f1 /proc/loadavg)"
perf script -i perf.data -F comm,ip,sym 2>/dev/null >samples.txt
python3 "$root/bench/perf_groups.py" quipster 25 <samples.txt
echo
python3 "$root/bench/perf_groups.py" bench_floor 10 <samples.txt
echo
perf report -i perf.data --comm quipster --no-children --percentage relative --sort sym \
  --stdio -g none 2>/dev/null | grep -v '^#' | grep -v '^$' | head -25
