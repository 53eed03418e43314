#!/usr/bin/env bash
# Builds the browser build's libraries (SDL2, Bullet, SQLite, Dear ImGui) with emscripten from
# Debian's source packages of the versions installed natively, into a prefix outside the
# checkout, one per set of versions, so only the first build pays for them.
#
#   scripts/build_web_deps.sh          builds what is missing; the last line printed is the prefix
#   HT_WEB_DEPS_CACHE=DIR              the cache root (default /var/cache/hangtime-web when
#                                      writable, else ${XDG_CACHE_HOME:-~/.cache}/hangtime-web)
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=${HT_JOBS:-$(nproc)}
[ "$jobs" -gt 5 ] && jobs=5

# The versions are those of Debian's packages the native build uses, so both builds run the
# same library code.
srcver() { dpkg-query -W -f='${source:Version}' "$1" 2>/dev/null; }
sdl_v=$(srcver libsdl2-dev); bullet_v=$(srcver libbullet-dev)
sqlite_v=$(srcver libsqlite3-dev); imgui_v=$(srcver libimgui-dev)
emcc_v=$(dpkg-query -W -f='${Version}' emscripten 2>/dev/null || true)
for v in sdl_v bullet_v sqlite_v imgui_v emcc_v; do
  if [ -z "${!v}" ]; then
    echo "build_web_deps: a Debian package is missing (${v%_v}); run ./web or install the packages of scripts/deps.sh" >&2
    exit 1
  fi
done
key=$(printf 'sdl2-%s_bullet-%s_sqlite-%s_imgui-%s_emcc-%s' "$sdl_v" "$bullet_v" "$sqlite_v" "$imgui_v" "$emcc_v" | tr -c 'A-Za-z0-9._\n-' '_')

if [ -n "${HT_WEB_DEPS_CACHE:-}" ]; then
  root=$HT_WEB_DEPS_CACHE
elif mkdir -p /var/cache/hangtime-web 2>/dev/null && [ -w /var/cache/hangtime-web ]; then
  root=/var/cache/hangtime-web
else
  root=${XDG_CACHE_HOME:-$HOME/.cache}/hangtime-web
fi
prefix=$root/$key
# A library whose recipe changes gets a new marker, so an older prefix builds that one again.
done_marker=$prefix/.complete-2
if [ -f "$done_marker" ]; then
  echo "$prefix"
  exit 0
fi
mkdir -p "$prefix"/{lib,include} "$root/src"

# One build at a time per prefix.
exec 9>"$root/$key.lock"
flock 9
if [ -f "$done_marker" ]; then
  echo "$prefix"
  exit 0
fi

# apt-get source needs a deb-src entry; the one added mirrors the configured deb entries.
ensure_deb_src() {
  if apt-get source --print-uris libsdl2="$sdl_v" >/dev/null 2>&1; then return 0; fi
  if [ "$(id -u)" -ne 0 ]; then
    echo "build_web_deps: apt-get source needs a deb-src entry in /etc/apt/sources.list.d (run as root to add it)" >&2
    exit 1
  fi
  local f=/etc/apt/sources.list.d/hangtime-deb-src.sources
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    sed -e 's/^Types:.*/Types: deb-src/' /etc/apt/sources.list.d/debian.sources > "$f"
  else
    grep -h '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' > "${f%.sources}.list"
  fi
  apt-get update -q >/dev/null
}

fetch() { # fetch SOURCE_PACKAGE VERSION -> prints the unpacked folder
  local pkg=$1 ver=$2 dir=$root/src/$1-$2
  if [ ! -f "$dir/.unpacked" ]; then
    ensure_deb_src
    rm -rf "$dir"; mkdir -p "$dir"
    (cd "$dir" && apt-get source -q "$pkg=$ver" >&2)
    touch "$dir/.unpacked"
  fi
  find "$dir" -mindepth 1 -maxdepth 1 -type d | head -1
}

log() { echo "=== web deps: $*" >&2; }
t0=$SECONDS

if [ ! -f "$prefix/.sdl2" ]; then
  log "SDL2 $sdl_v"
  src=$(fetch libsdl2 "$sdl_v")
  b=$root/src/build-sdl2-$key; rm -rf "$b"
  # No threads: the page needs no cross-origin isolation.
  emcmake cmake -S "$src" -B "$b" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF \
    -DSDL_THREADS=OFF -DSDL_PTHREADS=OFF >&2
  cmake --build "$b" -j"$jobs" >&2
  cmake --install "$b" >&2
  rm -rf "$b"; touch "$prefix/.sdl2"
fi

if [ ! -f "$prefix/.bullet" ]; then
  log "Bullet $bullet_v"
  src=$(fetch bullet "$bullet_v")
  b=$root/src/build-bullet-$key; rm -rf "$b"
  emcmake cmake -S "$src" -B "$b" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF -DBUILD_DEMOS=OFF \
    -DBUILD_BULLET2_DEMOS=OFF -DBUILD_CPU_DEMOS=OFF -DBUILD_OPENGL3_DEMOS=OFF -DBUILD_EXTRAS=OFF \
    -DBUILD_UNIT_TESTS=OFF -DBUILD_PYBULLET=OFF -DINSTALL_LIBS=ON -DINSTALL_EXTRA_LIBS=OFF \
    -DUSE_GLUT=OFF -DUSE_GRAPHICAL_BENCHMARK=OFF -DBUILD_ENET=OFF -DBUILD_CLSOCKET=OFF \
    -DBULLET2_MULTITHREADING=OFF >&2
  cmake --build "$b" -j"$jobs" --target BulletSoftBody BulletDynamics BulletCollision LinearMath >&2
  for l in BulletSoftBody BulletDynamics BulletCollision LinearMath; do
    cp "$(find "$b" -name "lib$l.a" | head -1)" "$prefix/lib/"
  done
  mkdir -p "$prefix/include/bullet"
  (cd "$src/src" && find . -name '*.h' -exec cp --parents {} "$prefix/include/bullet/" \;)
  rm -rf "$b"; touch "$prefix/.bullet"
fi

# SQLite for size: its statement engine is one very large function, which the browser
# compiles again, optimised, after a few hundred steps of it; built for size, that compilation
# costs about half as much and the module is a tenth smaller. The save runs a few statements a
# level, so their speed matters less.
if [ ! -f "$prefix/.sqlite-Os" ]; then
  log "SQLite $sqlite_v"
  src=$(fetch sqlite3 "$sqlite_v")
  b=$root/src/build-sqlite-$key; rm -rf "$b"; mkdir -p "$b"
  # The amalgamation is generated by the source's own configure and make (tclsh).
  (cd "$b" && "$src/configure" --disable-tcl >&2 && make -j"$jobs" sqlite3.c >&2)
  emcc -Os -c "$b/sqlite3.c" -o "$b/sqlite3.o" -DSQLITE_THREADSAFE=0 -DSQLITE_OMIT_LOAD_EXTENSION \
    -DSQLITE_DEFAULT_MEMSTATUS=0
  emar rcs "$prefix/lib/libsqlite3.a" "$b/sqlite3.o"
  cp "$b/sqlite3.h" "$b/sqlite3ext.h" "$prefix/include/" 2>/dev/null || cp "$b/sqlite3.h" "$prefix/include/"
  rm -rf "$b"; touch "$prefix/.sqlite-Os"
fi

if [ ! -f "$prefix/.imgui" ]; then
  log "Dear ImGui $imgui_v"
  src=$(fetch imgui "$imgui_v")
  b=$root/src/build-imgui-$key; rm -rf "$b"; mkdir -p "$b"
  inc=(-I"$src" -I"$src/backends" -I"$prefix/include" -I"$prefix/include/SDL2")
  objs=()
  for f in imgui.cpp imgui_draw.cpp imgui_tables.cpp imgui_widgets.cpp imgui_demo.cpp \
           backends/imgui_impl_sdl.cpp backends/imgui_impl_opengl3.cpp; do
    [ -f "$src/$f" ] || continue
    o=$b/$(basename "${f%.cpp}").o
    em++ -O2 -std=c++17 "${inc[@]}" -c "$src/$f" -o "$o" &
    objs+=("$o")
  done
  wait
  emar rcs "$prefix/lib/libimgui.a" "${objs[@]}"
  mkdir -p "$prefix/include/imgui/backends"
  cp "$src"/*.h "$prefix/include/imgui/"
  cp "$src"/backends/imgui_impl_sdl.h "$src"/backends/imgui_impl_opengl3*.h "$prefix/include/imgui/backends/"
  rm -rf "$b"; touch "$prefix/.imgui"
fi

touch "$done_marker"
log "built in $((SECONDS - t0)) s into $prefix"
echo "$prefix"
