#!/usr/bin/env bash
# Times the spoken turn through the engines people run, beside the local engines in the same run:
# espeak-ng speaks ten questions; the headless app answers them once with the local engines
# (pocketsphinx, the builtin responder, espeak-ng) and once through loopback fakes of an
# OpenAI-compatible transcription, chat and speech server (answering at once, so what is measured
# is the app's own path through its adapters, the embedded backend and the HTTP exchanges), the
# two alternating, RUNS runs each. For each it prints the median of each timing over every turn of
# every run and its spread (the lowest and highest run median, the 10th and 90th percentiles of the
# turns). Usage:
#   scripts/engine-timings.sh BUILD_FOLDER [RUNS]
# Needs espeak-ng and python3. Everything runs on loopback.
set -euo pipefail
build=${1:?build folder}
runs=${2:-5}
root=$(cd "$(dirname "$0")/.." && pwd)
app="$build/bin/companion"
[ -x "$app" ] || { echo "engine-timings: $app is not built" >&2; exit 1; }
work=$(mktemp -d)
fake_pid=
cleanup() {
  [ -n "$fake_pid" ] && kill "$fake_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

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
say=()
for i in "${!questions[@]}"; do
  espeak-ng -v en-us -s 150 -w "$work/q$i.wav" -- "${questions[$i]}"
  say+=(--say "$work/q$i.wav")
done
# The fake's voice: the first answer spoken by espeak-ng, so both runs play the same kind of audio.
espeak-ng -v en-us -s 150 -w "$work/voice.wav" -- "It is sunny and warm today, a lovely day for a walk."

# One fake for all three routes; the transcription route answers the questions in order.
cat > "$work/fake.py" <<'PY'
import json, sys, threading
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
questions = [line.strip() for line in open(sys.argv[1])]
voice = open(sys.argv[2], "rb").read()
heard = [0]
lock = threading.Lock()

class Fake(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    def log_message(self, *args):
        pass
    def answer(self, body, kind):
        self.send_response(200)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
    def do_POST(self):
        body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
        if self.path.endswith("/audio/transcriptions"):
            with lock:
                text = questions[heard[0] % len(questions)]
                heard[0] += 1
            self.answer(json.dumps({"text": text}).encode(), "application/json")
        elif self.path.endswith("/chat/completions"):
            request = json.loads(body)
            content = "Happy" if request.get("max_tokens") == 16 else "It is sunny and warm today."
            self.answer(json.dumps({"choices": [{"message": {"role": "assistant", "content": content}}],
                                    "usage": {"prompt_tokens": 1, "completion_tokens": 1, "total_tokens": 2}}).encode(),
                        "application/json")
        elif self.path.endswith("/audio/speech"):
            self.answer(voice, "audio/wav")
        else:
            self.send_error(404)

server = ThreadingHTTPServer(("127.0.0.1", 0), Fake)
print(server.server_address[1], flush=True)
server.serve_forever()
PY

for run in $(seq 1 "$runs"); do
  for engines in local fakes; do
    rm -rf "$work/data" "$work/out"
    flags=()
    if [ "$engines" = fakes ]; then
      python3 "$work/fake.py" "$work/questions" "$work/voice.wav" > "$work/port" &
      fake_pid=$!
      for _ in $(seq 1 100); do [ -s "$work/port" ] && break; sleep 0.05; done
      base="http://127.0.0.1:$(cat "$work/port")/v1"
      flags=(--speech-engine openai --speech-server "$base" --chat-server "$base" --chat-model fake)
    fi
    "$app" --json --headless --profile "$root/app/data/profile.json" "${say[@]}" --out "$work/out" \
      --data-dir "$work/data" "${flags[@]}" > "$work/lines-$engines-$run" 2> "$work/log-$engines-$run" ||
      echo "engine-timings: a turn failed ($engines, run $run)" >&2
    if [ -n "$fake_pid" ]; then
      kill "$fake_pid" 2>/dev/null || true
      wait "$fake_pid" 2>/dev/null || true
      fake_pid=
      rm -f "$work/port"
    fi
  done
done

python3 - "$work" "$runs" <<'PY'
import json, statistics, sys
work, runs = sys.argv[1], int(sys.argv[2])
keys = ["release_to_text", "chat", "synthesis", "release_to_first_audio"]

def percentile(values, p):
    values = sorted(values)
    k = (len(values) - 1) * p
    low = int(k)
    high = min(low + 1, len(values) - 1)
    return values[low] + (values[high] - values[low]) * (k - low)

names = {"local": "local engines (pocketsphinx, builtin responder, espeak-ng)",
         "fakes": "OpenAI-compatible servers (loopback fakes answering at once)"}
for engines in ["local", "fakes"]:
    per_run = []
    for run in range(1, runs + 1):
        rows = [json.loads(l) for l in open(f"{work}/lines-{engines}-{run}") if l.strip().startswith("{")]
        per_run.append([r for r in rows if "timings_ms" in r])
    print(f"== {names[engines]}: {runs} runs, {sum(len(r) for r in per_run)} turns")
    for k in keys:
        values, medians = [], []
        for rows in per_run:
            this_run = [r["timings_ms"][k] for r in rows if r["timings_ms"].get(k) is not None]
            values += this_run
            if this_run:
                medians.append(statistics.median(this_run))
        if not values:
            print(f"  {k}: none")
            continue
        print(f"  {k}: median {statistics.median(values):.1f} ms; run medians {min(medians):.1f}-{max(medians):.1f} ms; "
              f"turns p10-p90 {percentile(values, 0.1):.1f}-{percentile(values, 0.9):.1f} ms")
PY
