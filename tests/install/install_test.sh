#!/usr/bin/env bash
# Installs the built project into a fresh temporary prefix, checks what was
# installed, then builds a small C program against the installed library
# twice - through find_package(vpftable) and through pkg-config - and runs
# it and the installed programs on a table written here.
#
# usage: install_test.sh CMAKE BUILD_DIR CONFIG C_COMPILER GENERATOR VERSION NM [FLAGS]
#   FLAGS: extra compile and link flags for the consumer (the sanitizers the
#   library was built with).
# Exits 77 (skipped) after the find_package half when pkg-config is missing.
set -euo pipefail

cmake=$1 build=$2 config=$3 cc=$4 generator=$5 version=$6 nm=$7 flags=${8:-}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/vpftable-install.XXXXXX")
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# expect NAME EXPECTED COMMAND...: the command's standard output must be
# exactly EXPECTED (a trailing line end is not significant).
expect() {
  local name=$1 expected=$2 actual
  shift 2
  actual=$("$@") || fail "$name: exit status $? from $*"
  [[ $actual == "$expected" ]] ||
    fail "$name: expected"$'\n'"$expected"$'\n'"got"$'\n'"$actual"
  echo "ok: $name"
}

echo "== cmake --install --prefix $prefix"
"$cmake" --install "$build" --prefix "$prefix" ${config:+--config "$config"} >"$work/install.log" ||
  { cat "$work/install.log"; fail "cmake --install"; }

# What is installed, and nothing more: no internal headers, no vpfbuild.
# The public headers are vpftable.h and the version header it includes.
libdir=$(cd "$prefix" && dirname "$(find . -name 'libvpftable.*' | head -n 1)")
libdir=${libdir#./}
[[ -n $libdir ]] || fail "no libvpftable under $prefix"
for file in include/vpftable.h include/vpftable_version.h bin/tabcoords bin/tabtext \
  share/man/man1/tabcoords.1 share/man/man1/tabtext.1 \
  "$libdir/pkgconfig/vpftable.pc" "$libdir/cmake/vpftable/vpftableConfig.cmake" \
  "$libdir/cmake/vpftable/vpftableConfigVersion.cmake" \
  "$libdir/cmake/vpftable/vpftableTargets.cmake"; do
  [[ -e $prefix/$file ]] || fail "not installed: $file"
done
extra=$(cd "$prefix" && find include bin -type f ! -name vpftable.h ! -name vpftable_version.h \
  ! -name tabcoords ! -name tabtext)
[[ -z $extra ]] || fail "installed but not public: $extra"
echo "ok: installed files"

# The installed library has no test seams; a shared one exports only what
# vpftable.h declares.
for library in "$prefix/$libdir"/libvpftable.*; do
  [[ -f $library && ! -L $library ]] || continue
  case $library in
    *.a) symbols=$("$nm" -C "$library" 2>/dev/null) ;;
    *) symbols=$("$nm" -C -D "$library") && bash "$here/check_exports.sh" "$nm" "$library" \
      "$prefix/include/vpftable.h" ;;
  esac
  if grep -qE 'platform::testing|allocation_count' <<<"$symbols"; then
    fail "$library holds the test seams"
  fi
done
echo "ok: the installed library has no test seams"

# A fixed-length table of one 'I' column and two rows, IDs 7 and 8: the
# header length word (20, least significant byte first), the header text,
# then the rows.
table=$work/tiny
printf '\024\000\000\000L;t;-;ID=I,1,P,Id,:;\007\000\000\000\010\000\000\000' >"$table"
consumer_output="version $version
rows 2
first id 7"

echo "== installed programs"
expect "tabcoords --version" "tabcoords (vpftable) $version" "$prefix/bin/tabcoords" --version
expect "tabtext --version" "tabtext (vpftable) $version" "$prefix/bin/tabtext" --version
expect "tabcoords" $'7\nEND\n8\nEND\nEND' "$prefix/bin/tabcoords" "$table"
expect "tabtext" '7   8   END' "$prefix/bin/tabtext" "$table"

echo "== consumer through find_package"
"$cmake" -S "$here/cmake_consumer" -B "$work/cmake_consumer" -G "$generator" \
  -DCMAKE_C_COMPILER="$cc" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" >"$work/configure.log" ||
  { cat "$work/configure.log"; fail "configuring the find_package consumer"; }
"$cmake" --build "$work/cmake_consumer" >"$work/build.log" ||
  { cat "$work/build.log"; fail "building the find_package consumer"; }
expect "find_package consumer" "$consumer_output" "$work/cmake_consumer/consumer" "$table"

if ! command -v pkg-config >/dev/null; then
  echo "pkg-config not found: the pkg-config consumer is skipped"
  exit 77
fi
echo "== consumer through pkg-config"
export PKG_CONFIG_PATH=$prefix/$libdir/pkgconfig
expect "pkg-config version" "$version" pkg-config --modversion vpftable
# shellcheck disable=SC2046,SC2086 # the flags are lists of words
"$cc" -std=c99 -Wall -Wextra -Wpedantic -Werror $flags $(pkg-config --cflags vpftable) \
  "$here/consumer.c" -o "$work/pc_consumer" $(pkg-config --libs vpftable) \
  -Wl,-rpath,"$(pkg-config --variable=libdir vpftable)" ||
  fail "building the pkg-config consumer"
expect "pkg-config consumer" "$consumer_output" "$work/pc_consumer" "$table"
