#!/usr/bin/env bash
# Times the spoken turn: espeak-ng speaks ten questions, the headless app answers them in one run,
# and this prints the median of each timing and of the app's own share of release_to_first_audio
# (what is left of it after recognition, chat and synthesis). Usage:
#   scripts/turn-timings.sh BUILD_FOLDER
# Needs espeak-ng and python3. Everything runs on loopback (the embedded backend).
set -euo pipefail
build=${1:?build folder}
root=$(cd "$(dirname "$0")/.." && pwd)
app="$build/app/companion"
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
say=()
for i in "${!questions[@]}"; do
  espeak-ng -v en-us -s 150 -w "$work/q$i.wav" -- "${questions[$i]}"
  say+=(--say "$work/q$i.wav")
done

"$app" --json --headless --profile "$root/app/data/profile.json" "${say[@]}" --out "$work/out" --data-dir "$work/data" \
  > "$work/lines" 2> "$work/log" || { echo "turn-timings: a turn failed; see the lines below" >&2; }
cat "$work/lines"
python3 - "$work/lines" <<'PY'
import json, statistics, sys
rows = [json.loads(line) for line in open(sys.argv[1]) if line.strip()]
keys = ["release_to_text", "chat", "synthesis", "release_to_first_audio"]

def median(values):
    values = [v for v in values if v is not None]
    return f"{statistics.median(values):.1f} ms" if values else "none"

shares = []
for row in rows:
    t = row["timings_ms"]
    if all(t[k] is not None for k in keys):
        shares.append(t["release_to_first_audio"] - t["release_to_text"] - t["chat"] - t["synthesis"])
print(f"turns: {len(rows)}, with every timing: {len(shares)}")
for k in keys:
    print(f"median {k}: {median([r['timings_ms'][k] for r in rows])}")
print(f"median app share of release_to_first_audio: {median(shares)} (goal: under one frame, 16 ms)")
if shares:
    print(f"app share min / max: {min(shares):.1f} / {max(shares):.1f} ms")
PY
