#!/usr/bin/env bash
# commandline.sh PROGRAM VERSION MANPAGE SCRATCH
# The program's command line as a user and a packager meet it.
set -u
program=$1
version=$2
manpage=$3
scratch=$4
fail=0
bad() { echo "FAIL: $*"; fail=1; }
rm -rf "$scratch"
mkdir -p "$scratch"
# Nothing here may reach a display or a user's configuration.
run() { env -u DISPLAY KINRA3D_CONFIG="$scratch/config" "$program" "$@" >"$scratch/out" 2>"$scratch/err"; echo $?; }

status=$(run --help)
[ "$status" = 0 ] || bad "--help ends with $status"
grep -q '^Usage: kinra3d ' "$scratch/out" || bad "--help prints no usage: $(cat "$scratch/out")"
grep -q 'FILE' "$scratch/out" || bad "--help names no FILE"
[ -s "$scratch/err" ] && bad "--help wrote on stderr: $(cat "$scratch/err")"
cp "$scratch/out" "$scratch/help"
# Every switch of the man page is in --help, and every switch of --help in
# the man page.
man=$(sed -e 's/\\f[BIRP]//g' -e 's/\\-/-/g' "$manpage" | grep -o -- '--[a-z][a-z-]*' | sort -u)
help=$(grep -o -- '--[a-z][a-z-]*' "$scratch/help" | sort -u)
[ -n "$man" ] || bad "the man page names no switch"
[ "$man" = "$help" ] || bad "the man page's switches ($(echo $man)) are not --help's ($(echo $help))"

status=$(run --version)
[ "$status" = 0 ] || bad "--version ends with $status"
[ "$(cat "$scratch/out")" = "kinra3d $version" ] || bad "--version prints '$(cat "$scratch/out")', not 'kinra3d $version'"

# Wrong command lines: the usage on stderr, nothing on stdout, status 2.
for wrong in "--bogus" "-x" "--screenshot" "--open" "--screen 10x10" "a.k3d b.k3d"; do
  # shellcheck disable=SC2086
  status=$(run $wrong)
  [ "$status" = 2 ] || bad "'$wrong' ends with $status"
  grep -q '^Usage: kinra3d ' "$scratch/err" || bad "'$wrong' prints no usage on stderr"
  [ -s "$scratch/out" ] && bad "'$wrong' wrote on stdout"
done
# After "--" a name that starts with '-' is a file, not a switch: the start
# goes on (and, with no display, says there is none: status 1).
status=$(run -- --bogus)
[ "$status" = 1 ] || bad "'-- --bogus' ends with $status"
grep -q 'unknown switch' "$scratch/err" && bad "'-- --bogus' was read as a switch"

# The man page reads as one.
if command -v man >/dev/null; then
  MANWIDTH=80 man -l "$manpage" >"$scratch/man.txt" 2>"$scratch/man.err" || bad "man -l: $(cat "$scratch/man.err")"
  grep -q 'kinra3d' "$scratch/man.txt" || bad "the man page shows no name"
fi

[ $fail -eq 0 ] && echo "command line: all checks passed"
exit $fail
