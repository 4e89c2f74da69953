#!/usr/bin/env bash
# Load figures for companion-backend beside nginx, in one run with one client (wrk, 50 keep-alive
# connections): the probe route, a cloud item read and a builtin chat turn, on SQLite and on
# PostgreSQL. Each row has two nginx references, each run just before it: nginx serving the probe's
# 11-byte body ("x nginx"), and nginx answering the same request as the row (method, headers and
# body) with a static body of the row's answer size ("x same-size"; nginx serves a static file to a
# POST through its 405 error page). With --mhd it also times libmicrohttpd serving the probe route
# (the HTTP layer the backend's was chosen against).
#
#   bench/backend/run-load.sh [--build build/default] [--seconds 10] [--mhd] [--sqlite-only]
#
# Everything runs on loopback from a temporary folder: nginx with its own configuration, the
# backend program, and a PostgreSQL server on a Unix socket (as the system user postgres that the
# postgresql package creates, when run as root, since PostgreSQL refuses root). Needs wrk, nginx and
# the PostgreSQL server binaries (scripts/install-deps.sh test).
set -euo pipefail

build=build/default
seconds=10
mhd=0
sqlite_only=0
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --mhd) mhd=1; shift ;;
    --sqlite-only) sqlite_only=1; shift ;;
    *) echo "usage: $0 [--build DIR] [--seconds N] [--mhd] [--sqlite-only]" >&2; exit 2 ;;
  esac
done
backend=$build/bin/companion-backend
[ -x "$backend" ] || { echo "no $backend; build the target companion-backend" >&2; exit 1; }

work=$(mktemp -d /tmp/cb-load-XXXXXX)
chmod 755 "$work"
pg_bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | tail -1)
pg_user=postgres
as_user=()
cleanup() {
  for pidfile in "$work"/*.pid; do [ -f "$pidfile" ] && kill "$(cat "$pidfile")" 2>/dev/null || true; done
  [ -d "$work/pg" ] && "${as_user[@]}" "$pg_bin/pg_ctl" -D "$work/pg" -m immediate stop >/dev/null 2>&1 || true
  sleep 0.2
  rm -rf "$work"
}
trap cleanup EXIT

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }

# Starts a program that prints "listening on http://127.0.0.1:PORT" and echoes the port.
start_listening() {
  local log=$1; shift
  "$@" > "$log" 2>&1 &
  echo $! > "$log.pid"
  for _ in $(seq 1 200); do
    if grep -q '^listening on' "$log"; then sed -n 's/^listening on http:\/\/127.0.0.1:\([0-9]*\).*/\1/p' "$log"; return; fi
    sleep 0.05
  done
  echo "did not start: $*" >&2; cat "$log" >&2; exit 1
}

# CPU time (user + system, in clock ticks) used so far by the server processes in $server_pids.
cpu_ticks() {
  local total=0 pid
  for pid in $server_pids; do
    # Fields 14 and 15 of /proc/PID/stat, counted after the command name in parentheses.
    total=$((total + $(sed 's/^.*) //' "/proc/$pid/stat" | awk '{print $12 + $13}')))
  done
  echo "$total"
}

# One wrk run; prints "requests/s p50 p99 errors cpu", cpu being the server's CPU microseconds per
# request (less swayed than requests/s by what else the machine runs).
measure() {
  local url=$1 script=${2:-}
  local args=(-t 4 -c 50 -d "${seconds}s" --latency)
  [ -n "$script" ] && args+=(-s "$script")
  local out before after
  before=$(cpu_ticks)
  out=$(wrk "${args[@]}" "$url")
  after=$(cpu_ticks)
  local rps p50 p99 errors requests cpu
  rps=$(awk '/^Requests\/sec/ {print $2}' <<<"$out")
  p50=$(awk '$1=="50%" {print $2}' <<<"$out")
  p99=$(awk '$1=="99%" {print $2}' <<<"$out")
  errors=$(awk '/Non-2xx/ {n+=$NF} /Socket errors/ {gsub(",","");n+=$4+$6+$8+$10} END {print n+0}' <<<"$out")
  requests=$(awk '/requests in/ {print $1}' <<<"$out")
  cpu=$(python3 -c "print(f'{($after - $before) / $(getconf CLK_TCK) * 1e6 / max($requests, 1):.1f}')")
  echo "$rps $p50 $p99 $errors $cpu"
}

row() { printf '| %-40s | %10s | %8s | %8s | %6s | %7s | %11s | %11s |\n' "$1" "$2" "$3" "$4" "$5" "$6" "$7" "$8"; }

# nginx with a static body of the probe's size.
mkdir -p "$work/www"
printf '{"keys":[]}' > "$work/www/probe.json"
chmod -R a+rX "$work/www"
nginx_port=$(free_port)
cat > "$work/nginx.conf" <<EOF
worker_processes auto;
pid $work/nginx.pid;
error_log $work/nginx-error.log;
events { worker_connections 4096; }
http {
  access_log off;
  server {
    listen 127.0.0.1:$nginx_port;
    root $work/www;
    default_type application/json;
    error_page 405 =200 \$uri;
  }
}
EOF
nginx -p "$work" -c "$work/nginx.conf" -e "$work/nginx-error.log"

cat > "$work/chat.json" <<'EOF'
{"chatMessages":[{"content":"You are Max, a warm companion who talks with Ana by voice. Current date:12/3/2024 18:05","role":"system"},{"content":"Ana: hello, how are you today?. ","role":"user"}],"FeelingsChats":[{"content":"You name the feeling of a companion's reply.","role":"system"},{"content":"Which one of these feelings fits a reply to the message below best? Happy, Upset, Greetings, Excited, Surprised, Bored, LOL, Shy, Flirty, Confident, Explaining, Neutral, Dance. Message: hello, how are you today?","role":"user"}],"stop":["Ana:"],"quotedName":"None"}
EOF

# The companion profile the app stores once the wizard is done; every chat turn reads it.
cat > "$work/profile.json" <<'EOF'
{"BotName":"Max","PlayerName":"Ana","PlayerPronoun":"She","PlayerPronoun_loc":"She","BotPronoun":"He","BotPronoun_loc":"He","RelationDesc":"Friend","QuotedCharacter":"None","QuotedCharacter_loc":"None","RelationDesc_loc":"Friend","ChoosenBotTraits":["Funny","Kind","Curious"],"ChoosenBotTraits_loc":["Funny","Kind","Curious"],"UsedAvatartName":"Avatar1","Language":"English"}
EOF

# Signs in, stores the profile and an item, and writes the wrk scripts for the authenticated routes.
prepare_backend() {
  local port=$1 name=$2 token item
  token=$(curl -s -X POST -H 'Content-Type: application/json' -d '{}' "http://127.0.0.1:$port/auth/anonymous" |
          python3 -c 'import json,sys; print(json.load(sys.stdin)["accessToken"])')
  item=$(python3 -c 'import json,sys; print(json.dumps({"value": open(sys.argv[1]).read().strip()}))' "$work/profile.json")
  for key in profile _playerBotConfiguration; do
    curl -s -X PUT -H "Authorization: bearer $token" -H 'Content-Type: application/json' \
         -d "$item" "http://127.0.0.1:$port/cloud/items/$key" >/dev/null
  done
  cat > "$work/read-$name.lua" <<EOF
wrk.headers["Authorization"] = "bearer $token"
EOF
  python3 - "$work/chat.json" "$token" > "$work/chat-$name.lua" <<'EOF'
import json, sys
body = open(sys.argv[1]).read().strip()
print('wrk.method = "POST"')
print('wrk.body = ' + json.dumps(body))
print('wrk.headers["Content-Type"] = "application/json"')
print('wrk.headers["Authorization"] = "bearer ' + sys.argv[2] + '"')
EOF
}

echo "wrk, 4 threads, 50 keep-alive connections, ${seconds} s per row; $(nproc) cores, load average $(cut -d' ' -f1 /proc/loadavg)"
echo "Each row's ratio is against an nginx run made just before it, so a busy machine skews both alike."
row "route" "requests/s" "p50" "p99" "errors" "x nginx" "x same-size" "CPU us/req"
row "---" "---" "---" "---" "---" "---" "---" "---"
nginx_pids="$(cat "$work/nginx.pid") $(pgrep -P "$(cat "$work/nginx.pid")" | tr '\n' ' ')"
server_pids=$nginx_pids
read -r nginx_rps p50 p99 errors cpu < <(measure "http://127.0.0.1:$nginx_port/probe.json")
row "nginx: static body, 11 bytes" "$nginx_rps" "$p50" "$p99" "$errors" "1.00" "1.00" "$cpu"
ratio() { python3 -c "print(f'{float($1)/float($2):.2f}')"; }
# nginx again, just before a row, as that row's references: the probe's body, and (given a file
# holding the row's answer and the row's wrk script) the same request answered with a body of the
# same size.
same_rps=""
reference() {
  local own=$server_pids answer=${1:-} script=${2:-}
  server_pids=$nginx_pids
  read -r nginx_rps _ _ _ _ < <(measure "http://127.0.0.1:$nginx_port/probe.json")
  same_rps=$nginx_rps
  if [ -n "$answer" ]; then
    cp "$answer" "$work/www/answer.json"
    chmod a+r "$work/www/answer.json"
    read -r same_rps _ _ _ _ < <(measure "http://127.0.0.1:$nginx_port/answer.json" "$script")
  fi
  server_pids=$own
}

if [ "$mhd" = 1 ] && [ -x "$build/bench/backend/mhd-probe-server" ]; then
  port=$(start_listening "$work/mhd.log" "$build/bench/backend/mhd-probe-server")
  server_pids=$(cat "$work/mhd.log.pid")
  reference
  read -r rps p50 p99 errors cpu < <(measure "http://127.0.0.1:$port/oauth2/v3/certs")
  row "libmicrohttpd: probe body only" "$rps" "$p50" "$p99" "$errors" "$(ratio "$rps" "$nginx_rps")" "$(ratio "$rps" "$same_rps")" "$cpu"
  kill "$(cat "$work/mhd.log.pid")"; rm -f "$work/mhd.log.pid"
fi

run_backend() {
  local name=$1 db=$2 port
  port=$(start_listening "$work/backend-$name.log" "$backend" --listen 127.0.0.1:0 --db "$db")
  prepare_backend "$port" "$name"
  server_pids=$(cat "$work/backend-$name.log.pid")
  # The answers of the three routes, for the same-size references.
  local token
  token=$(sed -n 's/.*bearer \([^"]*\)".*/\1/p' "$work/read-$name.lua")
  curl -s "http://127.0.0.1:$port/oauth2/v3/certs" > "$work/answer-probe-$name.json"
  curl -s -H "Authorization: bearer $token" "http://127.0.0.1:$port/cloud/items/profile" > "$work/answer-read-$name.json"
  curl -s -X POST -H "Authorization: bearer $token" -H 'Content-Type: application/json' \
       --data-binary @"$work/chat.json" "http://127.0.0.1:$port/OpenAiChat" > "$work/answer-chat-$name.json"
  reference "$work/answer-probe-$name.json"
  read -r rps p50 p99 errors cpu < <(measure "http://127.0.0.1:$port/oauth2/v3/certs")
  row "$name: GET /oauth2/v3/certs (probe)" "$rps" "$p50" "$p99" "$errors" "$(ratio "$rps" "$nginx_rps")" "$(ratio "$rps" "$same_rps")" "$cpu"
  reference "$work/answer-read-$name.json" "$work/read-$name.lua"
  read -r rps p50 p99 errors cpu < <(measure "http://127.0.0.1:$port/cloud/items/profile" "$work/read-$name.lua")
  row "$name: GET /cloud/items/{key}" "$rps" "$p50" "$p99" "$errors" "$(ratio "$rps" "$nginx_rps")" "$(ratio "$rps" "$same_rps")" "$cpu"
  reference "$work/answer-chat-$name.json" "$work/chat-$name.lua"
  read -r rps p50 p99 errors cpu < <(measure "http://127.0.0.1:$port/OpenAiChat" "$work/chat-$name.lua")
  row "$name: POST /OpenAiChat (builtin)" "$rps" "$p50" "$p99" "$errors" "$(ratio "$rps" "$nginx_rps")" "$(ratio "$rps" "$same_rps")" "$cpu"
  kill "$(cat "$work/backend-$name.log.pid")"; rm -f "$work/backend-$name.log.pid"
}

run_backend sqlite "$work/backend.db"

if [ "$sqlite_only" = 1 ]; then
  :
elif [ -n "$pg_bin" ]; then
  if [ "$(id -u)" = 0 ]; then
    id "$pg_user" >/dev/null 2>&1 || { echo "no system user $pg_user; the postgresql package creates it" >&2; exit 1; }
    as_user=(runuser -u "$pg_user" --)
    mkdir -p "$work/pg" "$work/pgsock"
    chown "$pg_user" "$work/pg" "$work/pgsock"
  else
    mkdir -p "$work/pgsock"
  fi
  "${as_user[@]}" "$pg_bin/initdb" -A trust -U companion -E UTF8 -D "$work/pg" >/dev/null
  "${as_user[@]}" "$pg_bin/pg_ctl" -w -D "$work/pg" -l "$work/pgsock/pg.log" \
      -o "-c listen_addresses='' -k $work/pgsock -c max_connections=200" start >/dev/null
  run_backend postgresql "postgresql://companion@/postgres?host=$work/pgsock"
else
  echo "(PostgreSQL server binaries not installed: no PostgreSQL rows)"
fi
