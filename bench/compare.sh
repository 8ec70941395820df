#!/usr/bin/env bash
# Side-by-side speed of the benchmarks of a base commit and of the working tree.
#
#   bench/compare.sh [--rounds N] [--cpu CORE] [--filter REGEX] [--repetitions N]
#                    [--warmup SECONDS] [--min-time SECONDS] [--no-build] BASE
#
# The base's benchmarks are built once (Release, the wheel's compiler, as ./dev
# builds) from an export of BASE kept in ~/.cache/kelvo/compare/<sha> (or
# KELVO_COMPARE_CACHE); the working tree's in its build directory (build, or
# KELVO_BUILD_DIR). Both then run alternately on one pinned core, round by
# round, the order swapped every round so that a drift of the machine falls on
# both sides alike. The table gives per benchmark the ratio of each round
# (current speed / base speed: above 1 is faster now) with their median and
# spread, the median CPU times, and where a benchmark reports it the peak
# memory per byte of source.
#
# A process's first iterations are not its speed: its memory comes fresh
# from the system (page faults, and far slower still right after another
# process gave a large heap back), its caches are cold. A benchmark whose
# first iteration takes longer than the minimum time would stop there and
# report that one cold iteration, so that whichever side ran first in a round
# looked several times slower. Every run therefore first iterates unmeasured
# for --warmup seconds, then measures --repetitions times for at least
# --min-time seconds each. A round's time is the fastest of its repetitions:
# the other work of a shared machine (caches, memory bandwidth, the host of a
# virtual machine) only ever adds time, so the fastest repetition is the one
# it disturbed least, where a median still swings with the load of the
# moment. --no-build runs the working tree's benchmarks as
# they are built (while another build uses its build directory).
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${KELVO_BUILD_DIR:-$ROOT/build}"
PYTHON="${PYTHON:-python3}"
CACHE="${KELVO_COMPARE_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/kelvo/compare}"
BENCHES=(kelvo_parser_bench kelvo_analysis_bench kelvo_eval_bench)
# The end-to-end load at its smallest and largest size, the analysis of a
# document set, the tokenizer and the parser.
FILTER='^BM_LoadBundleEndToEnd/(12500|200000)$|^BM_AnalyzeDocumentSet/|^BM_(Tokenize|TokensToTree|Parse)/10$'
ROUNDS=5
REPETITIONS=5
WARMUP=0.5
MIN_TIME=0.2
CPU="$(($(nproc) - 1))"
BUILD_CURRENT=1

usage() {
    echo "usage: $0 [--rounds N] [--cpu CORE] [--filter REGEX] [--repetitions N] [--warmup SECONDS]" \
        "[--min-time SECONDS] [--no-build] BASE-COMMIT" >&2
    exit 2
}

base=""
while [ $# -gt 0 ]; do
    case "$1" in
        --rounds) ROUNDS="${2:-}"; shift 2 ;;
        --cpu) CPU="${2:-}"; shift 2 ;;
        --filter) FILTER="${2:-}"; shift 2 ;;
        --repetitions) REPETITIONS="${2:-}"; shift 2 ;;
        --warmup) WARMUP="${2:-}"; shift 2 ;;
        --min-time) MIN_TIME="${2:-}"; shift 2 ;;
        --no-build) BUILD_CURRENT=0; shift ;;
        -h|--help) usage ;;
        -*) usage ;;
        *) [ -z "$base" ] || usage; base="$1"; shift ;;
    esac
done
[ -n "$base" ] || usage
[[ "$ROUNDS" =~ ^[1-9][0-9]*$ ]] || { echo "--rounds takes a positive count" >&2; exit 2; }
[[ "$CPU" =~ ^[0-9]+$ ]] || { echo "--cpu takes a core number" >&2; exit 2; }
[[ "$REPETITIONS" =~ ^[1-9][0-9]*$ ]] || { echo "--repetitions takes a positive count" >&2; exit 2; }
for seconds in "$WARMUP" "$MIN_TIME"; do
    # Plain seconds: the benchmark library of older bases takes no unit.
    [[ "$seconds" =~ ^[0-9]+(\.[0-9]+)?$ ]] || { echo "--warmup and --min-time take seconds" >&2; exit 2; }
done

log() { printf '\033[1m== %s\033[0m\n' "$*" >&2; }

sha="$(git -C "$ROOT" rev-parse --verify --quiet "$base^{commit}")" || {
    echo "not a commit: $base" >&2
    exit 2
}
base_root="$CACHE/$sha"
base_build="$base_root/build"

# The compiler that pip install uses, as ./dev picks it.
compiler() {
    if [ -n "${CXX:-}" ]; then echo "$CXX"; else
        "$PYTHON" -c 'import sysconfig; print((sysconfig.get_config_var("CXX") or "c++").split()[0])'
    fi
}

# The base: its tree exported once, its benchmarks built without the tests
# and the Python modules (the libraries compile with the same flags). Its
# compiles are cached beside the exports, with paths below each export hashed
# relative to it, so that bases close in history reuse them.
build_base() {
    if [ ! -e "$base_root/.exported" ]; then
        log "exporting $sha to $base_root"
        rm -rf "$base_root"
        mkdir -p "$base_root"
        git -C "$ROOT" archive "$sha" | tar -x -C "$base_root"
        touch "$base_root/.exported"
    fi
    local launcher=""
    if command -v ccache >/dev/null; then
        mkdir -p "$CACHE/ccache"
        launcher="$(command -v env);CCACHE_DIR=$CACHE/ccache;CCACHE_BASEDIR=$base_root;$(command -v ccache)"
    fi
    if [ ! -f "$base_build/build.ninja" ]; then
        log "configuring the base in $base_build"
        cmake -S "$base_root" -B "$base_build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
            -DKELVO_BUILD_TESTS=OFF -DKELVO_BUILD_PYTHON=OFF -DKELVO_BUILD_BENCHMARKS=ON \
            -DCMAKE_CXX_COMPILER="$(compiler)" -DCMAKE_CXX_COMPILER_LAUNCHER="$launcher" >/dev/null
    fi
    log "building the base's benchmarks"
    cmake --build "$base_build" --target "${BENCHES[@]}"
}

# The working tree: its own build directory, configured by ./dev on first use.
build_current() {
    if [ ! -f "$BUILD/build.ninja" ]; then
        "$ROOT/dev" build
    fi
    log "building the current benchmarks"
    cmake --build "$BUILD" --target "${BENCHES[@]}"
}

binary() {  # side bench
    local dir="$BUILD"
    [ "$1" = base ] && dir="$base_build"
    find "$dir/kelvo.core" -type f -name "$2" -perm -u+x | head -n 1
}

build_base
if [ "$BUILD_CURRENT" = 1 ]; then build_current; fi

# The binaries with a benchmark the filter selects, by the current build's list.
selected=()
for bench in "${BENCHES[@]}"; do
    exe="$(binary current "$bench")"
    [ -n "$exe" ] || { echo "no $bench built in $BUILD" >&2; exit 1; }
    if "$exe" --benchmark_list_tests=true --benchmark_filter="$FILTER" 2>/dev/null | grep -q .; then
        selected+=("$bench")
    fi
done
[ "${#selected[@]}" -gt 0 ] || { echo "no benchmark matches $FILTER" >&2; exit 2; }

results="$(mktemp -d)"
trap 'rm -rf "$results"' EXIT

log "running $ROUNDS rounds on core $CPU (base $sha against $(git -C "$ROOT" rev-parse --short HEAD) and the changes of the working tree)"
for ((round = 1; round <= ROUNDS; ++round)); do
    order=(base current)
    ((round % 2 == 0)) && order=(current base)
    for bench in "${selected[@]}"; do
        for side in "${order[@]}"; do
            exe="$(binary "$side" "$bench")"
            [ -n "$exe" ] || { echo "no $bench built for the $side" >&2; exit 1; }
            printf '   round %d: %s %s\n' "$round" "$side" "$bench" >&2
            taskset -c "$CPU" "$exe" --benchmark_filter="$FILTER" \
                --benchmark_min_warmup_time="$WARMUP" --benchmark_min_time="$MIN_TIME" \
                --benchmark_repetitions="$REPETITIONS" \
                --benchmark_out="$results/$side.$bench.$round.json" --benchmark_out_format=json \
                >/dev/null 2>"$results/$side.$bench.log" || { cat "$results/$side.$bench.log" >&2; exit 1; }
        done
    done
done

"$PYTHON" - "$results" "$ROUNDS" "$REPETITIONS" "$WARMUP" <<'PY'
import json, pathlib, statistics, sys

results, rounds = pathlib.Path(sys.argv[1]), int(sys.argv[2])
repetitions, warmup = int(sys.argv[3]), sys.argv[4]
# (benchmark name) -> side -> {round: [per repetition: (cpu seconds per iteration, peak per source byte)]}
runs = {}
order = []
for path in sorted(results.glob("*.json")):
    side, _, _ = path.stem.split(".", 2)
    try:
        report = json.loads(path.read_text())
    except ValueError:
        continue  # a binary that failed reports nothing
    for run in report.get("benchmarks", []):
        if run.get("run_type") != "iteration" or run.get("error_occurred"):
            continue
        name = run.get("run_name", run["name"])
        if name not in runs:
            runs[name] = {"base": {}, "current": {}}
            order.append(name)
        round_ = int(path.stem.rsplit(".", 1)[1])
        scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[run.get("time_unit", "ns")]
        runs[name][side].setdefault(round_, []).append((run["cpu_time"] * scale, run.get("peak/source")))

# A round's time: the fastest of its repetitions; its peak: the largest.
for sides in runs.values():
    for side, by_round in sides.items():
        for round_, measured in by_round.items():
            peaks = [peak for _, peak in measured if peak is not None]
            by_round[round_] = (min(seconds for seconds, _ in measured), max(peaks) if peaks else None)

def time(seconds):
    return f"{seconds * 1e3:9.2f} ms" if seconds >= 1e-3 else f"{seconds * 1e6:9.2f} us"

print(f"\nspeed ratio current/base (above 1.00 is faster now), {rounds} rounds, CPU time per iteration"
      f" (fastest of {repetitions} repetitions after {warmup} s of warm-up)")
width = max((len(name) for name in order), default=10)
head = f"{'benchmark':<{width}}  " + " ".join(f"{'r' + str(r):>5}" for r in range(1, rounds + 1))
print(head + f"  {'median':>6} {'min':>5} {'max':>5}  {'base':>12} {'current':>12}  peak/source")
for name in sorted(order, key=order.index):
    base, current = runs[name]["base"], runs[name]["current"]
    both = sorted(set(base) & set(current))
    if not both:
        continue
    ratios = {r: base[r][0] / current[r][0] for r in both}
    cells = " ".join(f"{ratios[r]:5.2f}" if r in ratios else f"{'-':>5}" for r in range(1, rounds + 1))
    values = list(ratios.values())
    peak = ""
    base_peaks = [base[r][1] for r in both if base[r][1] is not None]
    current_peaks = [current[r][1] for r in both if current[r][1] is not None]
    if base_peaks and current_peaks:
        peak = f"{max(base_peaks):.1f} -> {max(current_peaks):.1f}"
    print(f"{name:<{width}}  {cells}  {statistics.median(values):6.2f} {min(values):5.2f} {max(values):5.2f}"
          f"  {time(statistics.median(base[r][0] for r in both))} {time(statistics.median(current[r][0] for r in both))}"
          f"  {peak}")
PY
