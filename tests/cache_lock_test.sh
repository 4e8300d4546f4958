#!/usr/bin/env bash
# Two set-up runs at once share the dependency cache: the second waits for the first's lock
# and then reuses what it built, instead of clearing the work folder the first is building in.
# A quick stand-in dependency goes through the scripts' own lock and `dep`.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
export KESMAR_CACHE="$scratch/cache"
unset KESMAR_CACHE_LOCKED

cat >"$scratch/run" <<'RUN'
#!/usr/bin/env bash
set -euo pipefail
source "$1/scripts/windows/env.sh"
lock_cache
# Builds slowly in its work folder; a run that cleared it under us leaves no result.
build_quick() {
  echo built >>"$cache_root/builds"
  echo part >"$1/half"
  sleep 2
  mkdir -p "$2"
  cp "$1/half" "$2/result"
}
dep quick 1.0
RUN

bash "$scratch/run" "$root" >"$scratch/first.out" 2>&1 &
first=$!
for _ in $(seq 100); do [ -f "$KESMAR_CACHE/builds" ] && break; sleep 0.05; done
[ -f "$KESMAR_CACHE/builds" ] || { echo "the first run never started its build"; exit 1; }
bash "$scratch/run" "$root" >"$scratch/second.out" 2>&1 &
second=$!
status=0
wait "$first" || { echo "the first run failed:"; cat "$scratch/first.out"; status=1; }
wait "$second" || { echo "the second run failed:"; cat "$scratch/second.out"; status=1; }
[ "$(wc -l <"$KESMAR_CACHE/builds")" = 1 ] || { echo "built $(wc -l <"$KESMAR_CACHE/builds") times"; status=1; }
[ -f "$KESMAR_CACHE/quick-1.0/.complete" ] && [ "$(cat "$KESMAR_CACHE/quick-1.0/result")" = part ] ||
  { echo "no complete result in the cache"; status=1; }
grep -q "waiting for another run" "$scratch/second.out" || { echo "the second run did not wait:"; cat "$scratch/second.out"; status=1; }
# A later run under the lock of its caller (setup starting deps) does not wait for itself.
KESMAR_CACHE_LOCKED="" timeout 10 bash -c 'source "$1/scripts/windows/env.sh"; lock_cache; bash "$2" "$1"' _ "$root" "$scratch/run" \
  >"$scratch/nested.out" 2>&1 || { echo "a nested run did not go on under the lock:"; cat "$scratch/nested.out"; status=1; }
[ "$(wc -l <"$KESMAR_CACHE/builds")" = 1 ] || { echo "the cached result was built again"; status=1; }
exit $status
