#!/usr/bin/env bash
# Installs the built project into a fresh temporary prefix, checks what was
# installed, runs the installed programs - vpfbuild makes a table, the dump
# programs print it - and renders the installed manual pages, then builds a
# small C program against the installed library twice - through
# find_package(vpftable) and through pkg-config - and runs it.
#
# usage: install_test.sh [--strip | --deb PACKAGE] CMAKE BUILD_DIR CONFIG C_COMPILER GENERATOR
#                        VERSION [NM [FLAGS]]
#   --strip: install with cmake --install --strip, and check that the
#   installed programs carry no symbol table.
#   --deb PACKAGE: instead of installing, unpack the Debian package with
#   dpkg -x and check its control fields, its Debian layout (compressed
#   manual pages, copyright file, changelog) and what lintian says of it.
#   NM: the nm that reads the installed library (default: nm).
#   FLAGS: extra compile and link flags for the consumer (the sanitizers the
#   library was built with).
# The user programs are those with a page in section 1 of man/.  Exits 77
# (skipped) after the find_package half when pkg-config is missing.
set -euo pipefail

strip= deb=
case ${1:-} in
--strip)
  strip=--strip
  shift
  ;;
--deb)
  deb=$2
  shift 2
  ;;
esac
cmake=$1 build=$2 config=$3 cc=$4 generator=$5 version=$6 nm=${7:-nm} flags=${8:-}
here=$(cd "$(dirname "$0")" && pwd)
source_man=$here/../../man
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

# The Debian package: its control fields, its dependencies installed here,
# and lintian without errors (its warnings are shown).
check_package() {
  expect "package name" vpftable dpkg-deb -f "$deb" Package
  expect "package version" "$version" dpkg-deb -f "$deb" Version
  local depends
  depends=$(dpkg-deb -f "$deb" Depends)
  [[ $depends == *libc6* ]] || fail "Depends has no libc6 from dpkg-shlibdeps: $depends"
  local dependency
  for dependency in $(sed 's/([^)]*)//g; s/,/ /g' <<<"$depends"); do
    dpkg -s "$dependency" 2>/dev/null | grep -q '^Status: install ok installed' ||
      fail "dependency not installed here: $dependency"
  done
  echo "ok: Depends: $depends"
  lintian --allow-root --fail-on error "$deb" >"$work/lintian.log" 2>&1 ||
    { cat "$work/lintian.log"; fail "lintian found errors"; }
  echo "ok: lintian, no errors"
  if [[ -s $work/lintian.log ]]; then
    sed 's/^/  lintian: /' "$work/lintian.log"
  fi
}

if [[ -n $deb ]]; then
  echo "== dpkg -x $deb"
  check_package
  dpkg -x "$deb" "$work/root"
  prefix=$work/root/usr
  man_suffix=.gz
  docs=(share/doc/vpftable/copyright share/doc/vpftable/changelog.gz)
else
  echo "== cmake --install --prefix $prefix"
  "$cmake" --install "$build" --prefix "$prefix" ${config:+--config "$config"} $strip \
    >"$work/install.log" || { cat "$work/install.log"; fail "cmake --install"; }
  man_suffix=
  docs=(share/doc/vpftable/LICENSE share/doc/vpftable/CHANGELOG.md)
fi

# What is installed, and nothing more: no internal headers, no test pieces.
# The public headers are vpftable.h, vpfhandle.h and the version header
# they include.
libdir=$(cd "$prefix" && dirname "$(find . -name 'libvpftable.*' | head -n 1)")
libdir=${libdir#./}
[[ -n $libdir ]] || fail "no libvpftable under $prefix"
programs=()
pages=()
for page in "$source_man"/*.[1-9]; do
  name=$(basename "$page")
  pages+=("share/man/man${name##*.}/$name$man_suffix")
  [[ $name == *.1 ]] && programs+=("${name%.1}")
done
for file in include/vpftable.h include/vpfhandle.h include/vpftypes.h include/vpftable_version.h "${programs[@]/#/bin/}" "${pages[@]}" "${docs[@]}" \
  "$libdir/pkgconfig/vpftable.pc" "$libdir/cmake/vpftable/vpftableConfig.cmake" \
  "$libdir/cmake/vpftable/vpftableConfigVersion.cmake" \
  "$libdir/cmake/vpftable/vpftableTargets.cmake"; do
  [[ -e $prefix/$file ]] || fail "not installed: $file"
done
# shellcheck disable=SC2046 # one test per program
extra=$(cd "$prefix" && find include bin -type f ! -name vpftable.h ! -name vpfhandle.h ! -name vpftypes.h ! -name vpftable_version.h \
  $(printf -- '! -name %s ' "${programs[@]}"))
[[ -z $extra ]] || fail "installed but not public: $extra"
echo "ok: installed files (programs: ${programs[*]})"

if [[ -n $strip || -n $deb ]]; then
  for program in "${programs[@]}"; do
    ! readelf -S "$prefix/bin/$program" | grep -q '\.symtab' || fail "not stripped: bin/$program"
  done
  echo "ok: programs stripped"
fi

# man -l renders every installed page without a warning.
if command -v man >/dev/null; then
  for page in "${pages[@]}"; do
    rendered=$(MANWIDTH=80 man -l "$prefix/$page" 2>"$work/man.err") || fail "man -l $page"
    [[ -n $rendered && ! -s $work/man.err ]] || fail "man -l $page: $(cat "$work/man.err")"
  done
  echo "ok: man -l of ${#pages[@]} pages"
else
  echo "man not found: the installed pages are not rendered"
fi

# The installed library has no test seams; a shared one exports only what
# the public headers declare.
for library in "$prefix/$libdir"/libvpftable.*; do
  [[ -f $library && ! -L $library ]] || continue
  case $library in
    *.a) symbols=$("$nm" -C "$library" 2>/dev/null) ;;
    *) symbols=$("$nm" -C -D "$library") && bash "$here/check_exports.sh" "$nm" "$library" \
      "$prefix/include/vpftable.h" "$prefix/include/vpfhandle.h" ;;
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
first id 7
handle rows 2, first id 7"

echo "== installed programs"
expect "tabcoords --version" "tabcoords (vpftable) $version" "$prefix/bin/tabcoords" --version
expect "tabtext --version" "tabtext (vpftable) $version" "$prefix/bin/tabtext" --version
expect "tabplot --version" "tabplot (vpftable) $version" "$prefix/bin/tabplot" --version
expect "tabcoords" $'7\nEND\n8\nEND\nEND' "$prefix/bin/tabcoords" "$table"
expect "tabtext" '7   8   END' "$prefix/bin/tabtext" "$table"
expect "tabinfo --version" "tabinfo (vpftable) $version" "$prefix/bin/tabinfo" --version
expect "tabdump --version" "tabdump (vpftable) $version" "$prefix/bin/tabdump" --version
expect "tabdump" $'{"row":1,"ID":7}\n{"row":2,"ID":8}' "$prefix/bin/tabdump" --format jsonl "$table"
expect "tabinfo" "row count: 2" grep -F "row count:" <("$prefix/bin/tabinfo" "$table")
expect "vpfbuild --version" "vpfbuild (vpftable) $version" "$prefix/bin/vpfbuild" --version

# vpfbuild makes a table with variable-length rows, which the dump programs
# read back.
cat >"$work/roads.def" <<'END_OF_DEFINITION'
# Two roads, stored most significant byte first.
M;Roads;-;ID=I,1,P,Row Identifier,-,-,-,:NAME=T,*,N,Name,-,-,-,:\
SHAPE=C,*,N,Shape,-,-,-,:;
END_OF_DEFINITION
printf '%s\n' '# ID|NAME|SHAPE' '1|Main Street|0 0;1.5 2' '2|Weir \| Lock|3 4' >"$work/roads.rows"
"$prefix/bin/vpfbuild" "$work/roads.def" "$work/roads.rows" "$work/roa" ||
  fail "vpfbuild made no table"
[[ -e $work/rox ]] || fail "vpfbuild made no index file"
expect "tabcoords on vpfbuild's table" \
  $'1\n0.000000 0.000000 \n1.500000 2.000000 \nEND\n2\n3.000000 4.000000 \nEND\nEND' \
  "$prefix/bin/tabcoords" "$work/roa"
expect "tabtext on vpfbuild's table" $'1   Main Street\n2   Weir | Lock\nEND' \
  "$prefix/bin/tabtext" "$work/roa"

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
# The C++ run time of a static library is private: named for --static only.
libs=$(pkg-config --libs vpftable)
static_libs=$(pkg-config --libs --static vpftable)
[[ ${libs% } == "-L$(pkg-config --variable=libdir vpftable) -lvpftable" ]] ||
  fail "pkg-config --libs: $libs"
[[ ! -e $prefix/$libdir/libvpftable.a || ${static_libs% } != "${libs% }" ]] ||
  fail "pkg-config --libs --static names no C++ run time: $static_libs"
echo "ok: pkg-config --libs, and the C++ run time with --static"
# shellcheck disable=SC2046,SC2086 # the flags are lists of words
"$cc" -std=c99 -Wall -Wextra -Wpedantic -Werror $flags $(pkg-config --cflags vpftable) \
  "$here/consumer.c" -o "$work/pc_consumer" $(pkg-config --libs --static vpftable) \
  -Wl,-rpath,"$(pkg-config --variable=libdir vpftable)" ||
  fail "building the pkg-config consumer"
expect "pkg-config consumer" "$consumer_output" "$work/pc_consumer" "$table"
