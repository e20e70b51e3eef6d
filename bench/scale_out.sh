#!/usr/bin/env bash
# scale_out_ratio: requests per second of 2 gamesvr instances over 1, on the same PostgreSQL, under
# the same closed-loop load (each player sends its next request as soon as the last is answered),
# so the rate is what the instances sustain, not what the players ask for.
# Usage: bench/scale_out.sh BUILD   (needs BUILD/gamesvr and BUILD/gamesvr-load)
# Uses $BP_PG_URL when set, else a throw-away cluster of scripts/pg-cluster.sh; without PostgreSQL
# it says so and prints no figure.
#
# With enough CPUs every part gets CPUs of its own (taskset): each instance one (or
# $BP_SCALE_INSTANCE_CPUS), the database (when the script starts it) and the load tool split the
# rest. One instance or two, each has the same CPUs, so the ratio shows how the work spreads, not
# how many CPUs an unpinned process grabs; the database and the tool have room to serve two.
set -uo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$top/build}"
players="${BP_SCALE_PLAYERS:-128}"
seconds="${BP_SCALE_SECONDS:-4}"
rounds="${BP_SCALE_ROUNDS:-3}"
per="${BP_SCALE_INSTANCE_CPUS:-1}"
for exe in gamesvr gamesvr-load; do
  [ -x "$build/$exe" ] || { echo "scale_out: no $build/$exe: build it first" >&2; exit 1; }
done

work="$(mktemp -d /tmp/bp-scale.XXXXXX)"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  wait 2>/dev/null
  [ -z "${BP_PG_URL:-}" ] && bash "$top/scripts/pg-cluster.sh" stop "$work/pg" >/dev/null 2>&1
  rm -rf "$work"
}
trap cleanup EXIT

url="${BP_PG_URL:-}"
if [ -z "$url" ]; then
  bash "$top/scripts/pg-cluster.sh" start "$work/pg" >/dev/null || exit 1
  url="$(cat "$work/pg/url" 2>/dev/null)"
  [ -n "$url" ] || { echo "scale_out: no PostgreSQL here, no figure"; exit 0; }
fi

cpus=$(nproc)
pinned=""
if [ "$cpus" -ge $(( 2 * per + 6 )) ]; then
  pinned=1
  first=$(( 2 * per ))
  rest=$(( cpus - first ))
  instance_cpus=("0-$(( per - 1 ))" "$per-$(( first - 1 ))")
  db_cpus="$first-$(( first + rest / 2 - 1 ))"
  tool_cpus="$(( first + rest / 2 ))-$(( cpus - 1 ))"
  if [ -z "${BP_PG_URL:-}" ]; then
    postmaster=$(head -1 "$(cat "$work/pg/cluster")/data/postmaster.pid")
    taskset -a -p -c "$db_cpus" "$postmaster" >/dev/null # backends forked later inherit it
  fi
  echo "scale_out: CPUs pinned: instances ${instance_cpus[*]}, database $db_cpus, load tool $tool_cpus"
else
  echo "scale_out: $cpus CPUs, too few to pin: processes share them"
fi

# Starts n instances; their URLs as --server arguments in servers.
start_instances() {
  local n=$1 i
  servers=()
  pids=()
  for ((i = 0; i < n; ++i)); do
    # a worker per keep-alive connection: every player holds one to each instance
    local cmd=("$build/gamesvr" --db "$url" --port 0 --threads $(( players + 16 ))
               --db-connections 32 --log-file /dev/null)
    if [ -n "$pinned" ]; then cmd=(taskset -c "${instance_cpus[$i]}" "${cmd[@]}"); fi
    "${cmd[@]}" >"$work/instance$i.out" 2>"$work/instance$i.err" &
    pids+=($!)
  done
  for ((i = 0; i < n; ++i)); do
    local line=""
    for _ in $(seq 1 100); do
      line=$(sed -n 's/^gamesvr listening on //p' "$work/instance$i.out")
      [ -n "$line" ] && break
      sleep 0.1
    done
    [ -n "$line" ] || { echo "scale_out: instance $i did not start" >&2; cat "$work/instance$i.err" >&2; exit 1; }
    servers+=(--server "$line")
  done
}

stop_instances() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  wait 2>/dev/null
  pids=()
}

# Requests per second of one closed-loop run on n instances; "" when the run failed.
run() {
  local n=$1 out
  start_instances "$n"
  local cmd=("$build/gamesvr-load" "${servers[@]}" --players "$players" --rate 0 --duration "$seconds")
  if [ -n "$pinned" ]; then cmd=(taskset -c "$tool_cpus" "${cmd[@]}"); fi
  out=$("${cmd[@]}")
  local code=$?
  stop_instances
  printf '%s\n' "$out" | sed "s/^/  [$n instance(s)] /" | grep -v ' figure ' >&2
  [ $code -eq 0 ] || return 0
  printf '%s\n' "$out" | sed -n 's/^requests .* throughput \([0-9.]*\)\/s.*/\1/p'
}

# The best of several alternating rounds: other work on the machine only ever slows a run down.
best1=0
best2=0
for ((r = 0; r < rounds; ++r)); do
  one=$(run 1)
  two=$(run 2)
  [ -n "$one" ] && [ -n "$two" ] || { echo "scale_out: a run had errors or lost progress" >&2; failed=1; break; }
  best1=$(awk -v a="$best1" -v b="$one" 'BEGIN { print (b > a ? b : a) }')
  best2=$(awk -v a="$best2" -v b="$two" 'BEGIN { print (b > a ? b : a) }')
done
echo "scale_out: best of $rounds rounds, $players closed-loop players, ${seconds} s each: 1 instance $best1/s, 2 instances $best2/s"
if [ -n "${failed:-}" ]; then
  echo "figure scale_out_ratio 0 ratio target >= 1.6 FAIL"
  exit 1
fi
awk -v a="$best1" -v b="$best2" 'BEGIN {
  r = a > 0 ? b / a : 0
  printf "figure scale_out_ratio %.3f ratio target >= 1.6 %s\n", r, (r >= 1.6 ? "PASS" : "FAIL")
}'
