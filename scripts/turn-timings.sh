#!/usr/bin/env bash
# Times the spoken turn: two voices (espeak-ng, about 0.4 s of silence after each question, and
# flite, about 0.125 s) speak ten questions; the headless app answers each voice's questions in one
# run, five runs per voice. For each voice this prints the median of each timing over every turn
# of every run, its spread (the lowest and highest of the five runs' medians, and the 10th and 90th
# percentiles of the turns), the app's own share of release_to_first_audio (what is left of it
# after recognition, chat and synthesis) and the word error rate of what was heard. It then runs
# bench/pocketsphinx_passes on the same questions when that is built. Usage:
#   scripts/turn-timings.sh BUILD_FOLDER [RUNS]
# Needs espeak-ng, flite, sox and python3. Everything runs on loopback (the embedded backend).
set -euo pipefail
build=${1:?build folder}
runs=${2:-5}
root=$(cd "$(dirname "$0")/.." && pwd)
app="$build/bin/companion"
[ -x "$app" ] || { echo "turn-timings: $app is not built" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

questions=(
  "what is the weather like today"
  "tell me a joke please"
  "how are you today"
  "what is your name"
  "do you like music"
  "can you help me with my homework"
  "what time is it"
  "I feel sad today"
  "let us dance together"
  "where do you live"
)
printf '%s\n' "${questions[@]}" > "$work/questions"

: > "$work/passes"
for voice in espeak-ng flite; do
  say=()
  for i in "${!questions[@]}"; do
    wav="$work/$voice-q$i.wav"
    case $voice in
      espeak-ng) espeak-ng -v en-us -s 150 -w "$wav" -- "${questions[$i]}" ;;
      flite) flite -voice slt -t "${questions[$i]}" -o "$wav" ;;
    esac
    say+=(--say "$wav")
    sox "$wav" -r 16000 -c 1 -b 16 -e signed-integer -t raw "$work/$voice-q$i.raw"
    printf '%s\t%s\t%s\n' "$voice" "$work/$voice-q$i.raw" "${questions[$i]}" >> "$work/passes"
  done
  for run in $(seq 1 "$runs"); do
    rm -rf "$work/data" "$work/out"
    "$app" --json --headless --profile "$root/app/data/profile.json" "${say[@]}" --out "$work/out" --data-dir "$work/data" \
      > "$work/lines-$voice-$run" 2> "$work/log-$voice-$run" ||
      { echo "turn-timings: a turn failed ($voice, run $run); see $work/log-$voice-$run" >&2; cat "$work/lines-$voice-$run" >&2; }
  done
done

python3 - "$work" "$runs" <<'PY'
import json, statistics, sys
work, runs = sys.argv[1], int(sys.argv[2])
questions = [line.strip() for line in open(f"{work}/questions")]
keys = ["release_to_text", "chat", "synthesis", "synthesis_first_block", "release_to_first_audio"]

def words(text):
    return [w for w in "".join(c if c.isalnum() or c == "'" else " " for c in text.lower()).split()]

def edits(ref, hyp):
    row = list(range(len(hyp) + 1))
    for i, r in enumerate(ref, 1):
        prev, row[0] = row[0], i
        for j, h in enumerate(hyp, 1):
            prev, row[j] = row[j], min(row[j] + 1, row[j - 1] + 1, prev + (r != h))
    return row[-1]

def percentile(values, p):
    values = sorted(values)
    k = (len(values) - 1) * p
    low = int(k)
    high = min(low + 1, len(values) - 1)
    return values[low] + (values[high] - values[low]) * (k - low)

for voice in ["espeak-ng", "flite"]:
    per_run = []
    for run in range(1, runs + 1):
        rows = [json.loads(l) for l in open(f"{work}/lines-{voice}-{run}") if l.strip().startswith("{")]
        rows = [r for r in rows if "timings_ms" in r]
        per_run.append(rows)
    turns = sum(len(r) for r in per_run)
    print(f"== {voice}: {runs} runs, {turns} turns")
    series = {k: [] for k in keys + ["app_share"]}
    run_medians = {k: [] for k in series}
    errors = ref_words = 0
    for rows in per_run:
        this_run = {k: [] for k in series}
        for index, row in enumerate(rows):
            t = row["timings_ms"]
            for k in keys:
                if t.get(k) is not None:
                    this_run[k].append(t[k])
            if all(t.get(k) is not None for k in keys):
                # An English answer is streamed: what the first audio waits for is its first block.
                this_run["app_share"].append(t["release_to_first_audio"] - t["release_to_text"] - t["chat"] -
                                             t["synthesis_first_block"])
            if index < len(questions):
                ref = words(questions[index])
                errors += edits(ref, words(row.get("heard", "")))
                ref_words += len(ref)
        for k in series:
            series[k] += this_run[k]
            if this_run[k]:
                run_medians[k].append(statistics.median(this_run[k]))
    for k in series:
        v = series[k]
        if not v:
            print(f"  {k}: none")
            continue
        m = run_medians[k]
        print(f"  {k}: median {statistics.median(v):.1f} ms; run medians {min(m):.1f}-{max(m):.1f} ms; "
              f"turns p10-p90 {percentile(v, 0.1):.1f}-{percentile(v, 0.9):.1f} ms")
    if ref_words:
        print(f"  word error rate: {100.0 * errors / ref_words:.1f}% ({errors} errors in {ref_words} words)")
PY

bench="$build/bench/pocketsphinx_passes"
if [ -x "$bench" ]; then
  echo "== pocketsphinx's second passes on the same questions"
  COMPANION_PASSES_QUESTIONS="$work/passes" "$bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
fi
