# Debian packages the build, the tests and the game need. Sourced by ./play, ./test, .ci/run.
HT_PACKAGES=(
  build-essential cmake ninja-build pkg-config git clang clang-format libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libsqlite3-dev libbullet-dev nlohmann-json3-dev
  libsdl2-dev libepoxy-dev libimgui-dev fonts-dejavu-core
  libgl1-mesa-dri libegl1 libegl-mesa0 libgles2
  python3 xvfb
)

ht_missing_packages() {
  local missing=()
  for p in "${HT_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  echo "${missing[@]:-}"
}

# Installs what is missing when run as root; otherwise prints the exact command and stops.
ht_ensure_packages() {
  local missing
  missing=$(ht_missing_packages)
  [ -z "$missing" ] && return 0
  if [ "$(id -u)" -eq 0 ]; then
    echo "Installing Debian packages: $missing"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -q >/dev/null
    # shellcheck disable=SC2086
    apt-get install -y -q --no-install-recommends $missing >/dev/null
  else
    echo "These Debian packages are missing. Install them with:"
    echo "  sudo apt-get install -y $missing"
    exit 1
  fi
}

# The browser build (./web) and its test: emscripten, the source packages' tools (dpkg-dev for
# apt-get source, tcl for SQLite's amalgamation), fontTools (the font cut down to the game's
# characters), a headless Chromium, node and npm.
HT_WEB_PACKAGES=(emscripten dpkg-dev tcl python3-fonttools chromium nodejs)

ht_ensure_web_packages() {
  local missing=()
  for p in "${HT_WEB_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  # npm may come with a nodejs from outside Debian; Debian's npm would then not install.
  command -v npm >/dev/null || missing+=(npm)
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -eq 0 ]; then
    echo "Installing Debian packages: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -q >/dev/null
    apt-get install -y -q --no-install-recommends "${missing[@]}" >/dev/null
  else
    echo "These Debian packages are missing. Install them with:"
    echo "  sudo apt-get install -y ${missing[*]}"
    exit 1
  fi
}

# emscripten's tools need Debian's node modules (acorn) whatever node runs them.
ht_web_env() {
  export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
}
