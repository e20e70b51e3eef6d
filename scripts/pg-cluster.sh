#!/usr/bin/env bash
# A throw-away PostgreSQL cluster on 127.0.0.1 for tests and load runs.
#   scripts/pg-cluster.sh start DIR   starts one, prints its URL and writes it to DIR/url
#   scripts/pg-cluster.sh stop DIR    stops it and deletes it
#   scripts/pg-cluster.sh pause DIR   stops the server and keeps its data (fault tests)
#   scripts/pg-cluster.sh resume DIR  starts it again on the same port
# Run as root, the cluster belongs to the unprivileged user "nobody" (PostgreSQL refuses root).
# Without the server binaries it says so and writes no URL, so the tests that need one skip.
set -euo pipefail
cmd="${1:-}"
dir="${2:-}"
usage="usage: $0 start|stop|pause|resume DIR"
[ -n "$cmd" ] && [ -n "$dir" ] || { echo "$usage" >&2; exit 2; }

bindir=""
for candidate in /usr/lib/postgresql/*/bin; do
  [ -x "$candidate/initdb" ] && bindir="$candidate"
done
if [ -z "$bindir" ] && command -v initdb >/dev/null && command -v pg_ctl >/dev/null; then
  bindir="$(dirname "$(command -v initdb)")"
fi

as_owner() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u nobody -- "$@"; else "$@"; fi
}

stop_cluster() {
  rm -f "$dir/url"
  [ -f "$dir/cluster" ] || return 0
  cluster="$(cat "$dir/cluster")"
  if [ -n "$bindir" ] && [ -d "$cluster/data" ]; then
    as_owner "$bindir/pg_ctl" -D "$cluster/data" -m fast -w stop >/dev/null 2>&1 || true
  fi
  case "$cluster" in /tmp/bp-pg.*) rm -rf "$cluster" ;; esac
  rm -f "$dir/cluster"
}

case "$cmd" in
start)
  mkdir -p "$dir"
  # a second start (ctest --repeat runs the set-up again) must not orphan the running cluster
  stop_cluster
  if [ -z "$bindir" ]; then
    echo "PostgreSQL server binaries (initdb, pg_ctl) not found: PostgreSQL tests will skip"
    exit 0
  fi
  cluster="$(mktemp -d /tmp/bp-pg.XXXXXX)"
  echo "$cluster" > "$dir/cluster"
  [ "$(id -u)" -eq 0 ] && chown nobody "$cluster"
  as_owner "$bindir/initdb" -D "$cluster/data" -U gamesvr -A trust -E UTF8 --no-locale --no-sync >"$cluster/initdb.log" 2>&1 \
    || { cat "$cluster/initdb.log" >&2; exit 1; }
  for _ in $(seq 1 20); do
    port=$((20000 + RANDOM % 30000))
    # throw-away data: no fsync, commits not waited for on disk
    echo "-p $port -k $cluster -c listen_addresses=127.0.0.1 -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=400" > "$cluster/options"
    if as_owner "$bindir/pg_ctl" -D "$cluster/data" -l "$cluster/server.log" -w -t 30 \
         -o "$(cat "$cluster/options")" start >/dev/null 2>&1; then
      url="postgresql://gamesvr@127.0.0.1:$port/postgres"
      echo "$url" > "$dir/url"
      echo "$url"
      exit 0
    fi
  done
  cat "$cluster/server.log" >&2 || true
  exit 1
  ;;
pause|resume)
  [ -n "$bindir" ] && [ -f "$dir/cluster" ] || { echo "no cluster in $dir" >&2; exit 1; }
  cluster="$(cat "$dir/cluster")"
  if [ "$cmd" = pause ]; then
    as_owner "$bindir/pg_ctl" -D "$cluster/data" -m fast -w -t 30 stop >/dev/null
  else
    as_owner "$bindir/pg_ctl" -D "$cluster/data" -l "$cluster/server.log" -w -t 30 \
      -o "$(cat "$cluster/options")" start >/dev/null
  fi
  ;;
stop)
  stop_cluster
  ;;
*)
  echo "$usage" >&2
  exit 2
  ;;
esac
