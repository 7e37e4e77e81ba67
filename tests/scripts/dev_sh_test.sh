#!/usr/bin/env bash
# What dev.sh does before it builds: a bare call, run without a display, and
# packages missing that cannot be installed. The commands it would run
# (dpkg-query, id, sudo, apt-get, cmake) are stand-ins in a folder of their
# own that record their calls, so nothing is installed or built.
# Usage: dev_sh_test.sh path/to/dev.sh
set -uo pipefail
dev_sh=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}

# A PATH with only the tools dev.sh needs and the stand-ins of this case.
# $1: the uid id -u answers; $2: the package dpkg-query calls missing;
# $3: what sudo does (none: no sudo; refuse: exits 1 as for a user not in
# sudoers); $4: the exit code of cmake --build.
setup() {
  rm -rf "$work/bin" "$work/calls"
  mkdir "$work/bin"
  : >"$work/calls"
  local tool
  for tool in dirname grep nproc seq head mktemp cat; do
    ln -s "$(command -v "$tool")" "$work/bin/$tool"
  done
  cat >"$work/bin/id" <<STUB
#!$BASH
[ "\$1" = -u ] && echo $1
STUB
  cat >"$work/bin/dpkg-query" <<STUB
#!$BASH
echo "dpkg-query \$*" >>"$work/calls"
[ "\${@: -1}" = "$2" ] || printf 'install ok installed'
STUB
  cat >"$work/bin/apt-get" <<STUB
#!$BASH
echo "apt-get \$*" >>"$work/calls"
STUB
  if [ "$3" = refuse ]; then
    cat >"$work/bin/sudo" <<STUB
#!$BASH
echo "sudo \$*" >>"$work/calls"
echo "user is not in the sudoers file." >&2
exit 1
STUB
  fi
  cat >"$work/bin/cmake" <<STUB
#!$BASH
echo "cmake \$*" >>"$work/calls"
case " \$* " in *" --build "*) exit $4 ;; esac
STUB
  chmod +x "$work/bin"/*
}

# Runs dev.sh with the stand-ins; the output lands in $work/out, $work/err,
# the exit code in $status.
run_dev() {
  env -i PATH="$work/bin" HOME="$work" "$@" "$BASH" "$dev_sh" "${dev_args[@]}" >"$work/out" 2>"$work/err"
  status=$?
}

# A bare call prints the usage and fails, building and installing nothing.
setup 1000 none none 0
dev_args=()
run_dev DISPLAY=:9
[ $status -eq 2 ] || fail "bare call: exit $status, not 2"
grep -q '^usage: bash dev.sh run|test|check' "$work/err" || fail "bare call: no usage: $(cat "$work/err")"
[ -s "$work/calls" ] && fail "bare call ran: $(cat "$work/calls")"

# run without a display says so in one line, before anything is looked up,
# installed or built.
setup 1000 libzip-dev none 0
dev_args=(run)
run_dev
[ $status -eq 1 ] || fail "run without display: exit $status, not 1"
[ "$(wc -l <"$work/err")" -eq 1 ] && grep -q '^No display' "$work/err" ||
  fail "run without display: not one line: $(cat "$work/err")"
[ -s "$work/calls" ] && fail "run without display ran: $(cat "$work/calls")"
# A Wayland session is a display.
run_dev WAYLAND_DISPLAY=wayland-0
grep -q 'No display' "$work/err" && fail "run under Wayland: taken for no display"

# A package missing, not root: without sudo, and with a sudo that refuses,
# the message names the package and the command to install it, and nothing
# is built.
for sudo_case in none refuse; do
  setup 1000 libzip-dev "$sudo_case" 0
  dev_args=(run)
  run_dev DISPLAY=:9
  [ $status -eq 1 ] || fail "missing package, sudo $sudo_case: exit $status, not 1"
  grep -q 'missing and could not be installed: libzip-dev$' "$work/err" &&
    grep -q "apt-get install .*libzip-dev" "$work/err" ||
    fail "missing package, sudo $sudo_case: message: $(cat "$work/err")"
  grep -q '^cmake' "$work/calls" && fail "missing package, sudo $sudo_case: built"
done
grep -q '^sudo apt-get update' "$work/calls" || fail "a user with sudo: sudo not asked: $(cat "$work/calls")"

# As root the package is installed without sudo, and run builds the program
# alone (the build here fails, so nothing is started).
setup 0 libzip-dev none 3
dev_args=(run)
run_dev DISPLAY=:9
[ $status -eq 3 ] || fail "root: exit $status, not the build's 3"
grep -q '^apt-get install .* libzip-dev$' "$work/calls" || fail "root: not installed: $(cat "$work/calls")"
grep -q '^cmake --build build -j [0-9]* --target veltranor$' "$work/calls" ||
  fail "root: not the program alone built: $(cat "$work/calls")"

# VELTRANOR_JOBS sets the number of jobs of the build (and of the tests);
# empty, it means every core, as unset.
setup 1000 none none 3
dev_args=(run)
run_dev DISPLAY=:9 VELTRANOR_JOBS=2
grep -q '^cmake --build build -j 2 --target veltranor$' "$work/calls" ||
  fail "VELTRANOR_JOBS=2: not built with 2 jobs: $(cat "$work/calls")"
setup 1000 none none 3
run_dev DISPLAY=:9 VELTRANOR_JOBS=
grep -q "^cmake --build build -j $(nproc) --target veltranor$" "$work/calls" ||
  fail "VELTRANOR_JOBS empty: not every core: $(cat "$work/calls")"

# A number of jobs that is no positive whole number is refused in one line
# naming the variable and the value, before anything is looked up,
# installed or built.
setup 1000 libzip-dev none 0
for value in 0 -2 abc 1.5 '2 3' 03 ' 4'; do
  for cmd in run test check; do
    : >"$work/calls"
    dev_args=("$cmd")
    run_dev DISPLAY=:9 VELTRANOR_JOBS="$value"
    [ $status -eq 2 ] || fail "VELTRANOR_JOBS='$value', $cmd: exit $status, not 2"
    [ "$(wc -l <"$work/err")" -eq 1 ] && grep -qF "VELTRANOR_JOBS must be a positive whole number of jobs, not '$value'." "$work/err" ||
      fail "VELTRANOR_JOBS='$value', $cmd: message: $(cat "$work/err")"
    [ -s "$work/calls" ] && fail "VELTRANOR_JOBS='$value', $cmd ran: $(cat "$work/calls")"
  done
done

# test and check install npm where its command is missing (run does not
# need it); a machine that cannot fetch the engine's release source goes on
# without it, saying so.
fetch_tools() {
  local tool
  for tool in tar gzip sha256sum cut mkdir rm mv; do
    ln -s "$(command -v "$tool")" "$work/bin/$tool"
  done
}
setup 0 none none 3
fetch_tools
dev_args=(check)
run_dev
grep -q '^apt-get install .* npm$' "$work/calls" || fail "npm missing: not installed: $(cat "$work/calls")"
grep -q 'could not be fetched' "$work/err" || fail "npm missing: not said: $(cat "$work/err")"
grep -q '^cmake --build' "$work/calls" || fail "npm missing: the tests not built: $(cat "$work/calls")"
setup 0 none none 3
dev_args=(run)
run_dev DISPLAY=:9
grep -q 'npm' "$work/calls" && fail "run: npm installed: $(cat "$work/calls")"

# The engine's release source whose SHA-256 differs is refused in one line
# naming both hashes, before anything is built, and nothing of it is kept.
for cmd in test check; do
  setup 0 none none 0
  fetch_tools
  cat >"$work/bin/npm" <<STUB
#!$BASH
echo "npm \$*" >>"$work/calls"
mkdir -p package/deps && echo changed >package/deps/sqlite-autoconf-3520000.tar.gz && tar -czf sqlite3-6.0.1.tgz package
STUB
  chmod +x "$work/bin/npm"
  rm -rf "$work/.cache"
  dev_args=("$cmd")
  run_dev
  [ $status -eq 1 ] || fail "changed source, $cmd: exit $status, not 1"
  [ "$(wc -l <"$work/err")" -eq 1 ] && grep -q "^Refused: sqlite-autoconf-3520000.tar.gz in sqlite3@6.0.1 has the SHA-256 [0-9a-f]*, not f6b50b0c103392af32a8be15b2b9d25959de9a00a70c3979128aafeaa5338b3f; nothing of it was built or kept.$" "$work/err" ||
    fail "changed source, $cmd: message: $(cat "$work/err")"
  grep -q '^npm pack' "$work/calls" || fail "changed source, $cmd: not fetched: $(cat "$work/calls")"
  grep -q '^cmake' "$work/calls" && fail "changed source, $cmd: built: $(cat "$work/calls")"
  [ -z "$(ls -A "$work/.cache/veltranor/sqlite-3.52.0")" ] || fail "changed source, $cmd: kept: $(ls -A "$work/.cache/veltranor/sqlite-3.52.0")"
done

exit $((failures > 0))
