#!/usr/bin/env bash
# Makes sure the machine has what the build, the tests and the fuzzers need, installing what is
# missing from Debian's packages (as root), or saying what to install.
# Usage: install_dependencies.sh [build|test|fuzz|bench]...
set -euo pipefail

want_build=0 want_test=0 want_fuzz=0 want_bench=0
for need in "${@:-build}"; do
  case "$need" in
    build) want_build=1 ;;
    test) want_build=1 want_test=1 ;;
    fuzz) want_build=1 want_fuzz=1 ;;
    bench) want_build=1 want_bench=1 ;;
    *) echo "install_dependencies.sh: unknown need '$need'" >&2; exit 2 ;;
  esac
done

missing=()
have_header() { [ -e "/usr/include/$1" ] || [ -e "/usr/local/include/$1" ]; }
if [ "$want_build" = 1 ]; then
  command -v cmake >/dev/null || missing+=(cmake)
  command -v g++ >/dev/null || missing+=(g++)
  command -v pkg-config >/dev/null || missing+=(pkg-config)
  pkg-config --exists ncursesw 2>/dev/null || missing+=(libncurses-dev)
  pkg-config --exists libarchive 2>/dev/null || missing+=(libarchive-dev)
  # gzip streams are expanded with zlib, which checks each member's CRC-32 and length.
  have_header zlib.h || missing+=(zlib1g-dev)
  # -f sqlite writes through the system's SQLite library.
  have_header sqlite3.h || missing+=(libsqlite3-dev)
  have_header benchmark/benchmark.h || missing+=(libbenchmark-dev)
  # The tests read the JSON report back with it; a benchmark compares its writer with the report's.
  have_header nlohmann/json.hpp || missing+=(nlohmann-json3-dev)
fi
if [ "$want_test" = 1 ]; then
  have_header gtest/gtest.h || missing+=(libgtest-dev)
  have_header gmock/gmock.h || missing+=(libgmock-dev)
  command -v tmux >/dev/null || missing+=(tmux)
  command -v pgrep >/dev/null || missing+=(procps)
  # The bulletin test decodes code page 437 with it before showing the bytes in tmux.
  command -v iconv >/dev/null || missing+=(libc-bin)
  # Archives and compressed logs made by the real tools for the input tests.
  command -v gzip >/dev/null || missing+=(gzip)
  command -v bzip2 >/dev/null || missing+=(bzip2)
  command -v xz >/dev/null || missing+=(xz-utils)
  command -v zstd >/dev/null || missing+=(zstd)
  command -v lzip >/dev/null || missing+=(lzip)
  # The database of -f sqlite read back by the sqlite3 command (and Python's own sqlite3).
  command -v sqlite3 >/dev/null || missing+=(sqlite3)
  command -v compress >/dev/null || missing+=(ncompress)
  command -v zip >/dev/null || missing+=(zip)
  command -v 7zz >/dev/null || missing+=(7zip)
  command -v jlha >/dev/null || missing+=(jlha-utils)
  # The render tests read CSV and validate JSON against doc/report.schema.json with Debian's
  # python3 (the one at /usr/bin, whatever python3 comes first on the PATH).
  /usr/bin/python3 -c 'import jsonschema' 2>/dev/null || missing+=(python3-jsonschema)
  # The batch end-to-end tests: the installed man page read by man, an unprivileged reader
  # (setpriv), a private mount namespace for a read-only and a full disk (unshare).
  command -v man >/dev/null || missing+=(man-db)
  command -v setpriv >/dev/null || missing+=(util-linux)
  command -v unshare >/dev/null || missing+=(util-linux)
  # The HTML report's tests: tidy validates the pages, headless Chromium opens them (driven through
  # its DevTools pipe by /usr/bin/python3) and a font gives the glyphs of their screenshots.
  command -v tidy >/dev/null || missing+=(tidy)
  command -v chromium-headless-shell >/dev/null || command -v chromium >/dev/null ||
    missing+=(chromium-headless-shell)
  [ -e /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf ] || missing+=(fonts-dejavu-core)
  # The package test: the .deb made by cpack, opened with dpkg-deb and checked by lintian;
  # the zsh and fish completions parsed by their shells.
  command -v dpkg-deb >/dev/null || missing+=(dpkg)
  command -v dpkg-shlibdeps >/dev/null || missing+=(dpkg-dev)
  command -v lintian >/dev/null || missing+=(lintian)
  command -v zsh >/dev/null || missing+=(zsh)
  command -v fish >/dev/null || missing+=(fish)
fi
if [ "$want_fuzz" = 1 ]; then
  command -v clang++ >/dev/null || missing+=(clang)
  ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1 ||
    missing+=(libclang-rt-14-dev)
fi

if [ "$want_bench" = 1 ]; then
  # bench/batch_run.sh: whole-process timing side by side, peak memory, the gzipped log.
  command -v hyperfine >/dev/null || missing+=(hyperfine)
  [ -x /usr/bin/time ] || missing+=(time)
  command -v gzip >/dev/null || missing+=(gzip)
  # bench/whole_run.sh times the interactive program from strace's timestamps (in tmux); the
  # pread calls of the record file's benchmark are counted with strace too.
  command -v strace >/dev/null || missing+=(strace)
  command -v tmux >/dev/null || missing+=(tmux)
  # bench/batch_run.sh: where the time goes (callgrind's instruction counts).
  command -v valgrind >/dev/null || missing+=(valgrind)
fi

[ "${#missing[@]}" -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages: ${missing[*]}" >&2
  echo "Install them with: sudo apt-get install ${missing[*]}" >&2
  exit 1
fi
echo "Installing: ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq >&2
apt-get install -y -qq "${missing[@]}" >&2
