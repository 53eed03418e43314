#!/usr/bin/env bash
# The browser build's tests: builds it (./web --build-only), drives it in Debian's headless
# Chromium (tests/web/browser_test.js), and checks that a seeded autoplay prints the same
# lines under node as the native build does, and that broken files are told, not fatal. Builds
# the native game in build/ too.
#   scripts/web_test.sh     pictures of the screens land in build-web/shots/
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
ht_ensure_web_packages
ht_web_env

./web --build-only

# puppeteer-core from npm, kept beside the cached libraries, outside the checkout.
if [ -n "${HT_WEB_DEPS_CACHE:-}" ]; then
  cache=$HT_WEB_DEPS_CACHE
elif mkdir -p /var/cache/hangtime-web 2>/dev/null && [ -w /var/cache/hangtime-web ]; then
  cache=/var/cache/hangtime-web
else
  cache=${XDG_CACHE_HOME:-$HOME/.cache}/hangtime-web
fi
npm_dir=$cache/npm
puppeteer_version=24.43.1
if ! grep -qs "\"version\": \"$puppeteer_version\"" "$npm_dir/node_modules/puppeteer-core/package.json"; then
  mkdir -p "$npm_dir"
  npm install --prefix "$npm_dir" --no-audit --no-fund --no-save "puppeteer-core@$puppeteer_version" >/dev/null
fi

echo "=== The same seeded game natively and under node"
[ -f build/CMakeCache.txt ] || cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target hangtime -j"${HT_JOBS:-$(nproc)}" >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
args=(--headless --autoplay --runs 3 --seed 1 --runs-per-day 5 --save /tmp/hangtime-autoplay.db)
./build/hangtime "${args[@]/\/tmp\/hangtime-autoplay.db/$work/native.db}" > "$work/native.txt"
(cd build-web && node --no-experimental-fetch hangtime.js "${args[@]}") > "$work/web.txt"
# The throughput line differs by nature; every other line must be the same.
grep -v 'wall s' "$work/native.txt" > "$work/native.cmp"
grep -v 'wall s' "$work/web.txt" > "$work/web.cmp"
if ! diff -u "$work/native.cmp" "$work/web.cmp"; then
  echo "web_test: the browser build plays a seeded game differently under node (diff above)"
  exit 1
fi
[ -s "$work/native.cmp" ] || { echo "web_test: the autoplay printed nothing"; exit 1; }
cat "$work/native.cmp"
grep 'wall s' "$work/native.txt" | sed 's/^/native: /'
grep 'wall s' "$work/web.txt" | sed 's/^/node:   /'

echo "=== Numbers read by the browser build's fast path as by the C library"
(cd build-web && node --no-experimental-fetch web_strtod_check.js)

echo "=== A broken save and a broken content file under node"
node tests/web/broken_files.js build-web

echo "=== The save across tabs, address options and failed starts in headless Chromium"
NODE_PATH="$npm_dir/node_modules:$NODE_PATH" node tests/web/save_test.js build-web

echo "=== The browser build in headless Chromium"
# The same autoplay runs inside the page too (its save in the page's memory).
NODE_PATH="$npm_dir/node_modules:$NODE_PATH" node tests/web/browser_test.js build-web build-web/shots \
  "$work/native.cmp" "${args[@]}"
echo "web_test: passed"
