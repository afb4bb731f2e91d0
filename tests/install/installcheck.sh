#!/usr/bin/env bash
# installcheck.sh BUILD_DIR STAGING_DIR
# Installs the build into STAGING_DIR (DESTDIR, prefix /usr/local) and checks
# what a desktop needs of it.
set -u
build=$1
stage=$2
prefix=/usr/local
root=$stage$prefix
fail=0
bad() { echo "FAIL: $*"; fail=1; }

rm -rf "$stage"
mkdir -p "$stage"
if ! DESTDIR="$stage" cmake --install "$build" --prefix "$prefix" >"$stage/install.log" 2>&1; then
  cat "$stage/install.log"
  echo "FAIL: cmake --install"
  exit 1
fi

# The program, its resource library, its manual, colour files and filters in one
# folder, reached through bin/.
[ -L "$root/bin/kinra3d" ] || bad "bin/kinra3d is not a link"
[ -x "$root/bin/kinra3d" ] || bad "bin/kinra3d does not lead to the program"
for f in lib/kinra3d/kinra3d lib/kinra3d/K3DIntl.dll lib/kinra3d/filters/bmp.flt lib/kinra3d/inks.txt \
         lib/kinra3d/help/map.txt lib/kinra3d/help/contents.html lib/kinra3d/help/index.html \
         share/applications/kinra3d.desktop share/mime/packages/kinra3d.xml; do
  [ -e "$root/$f" ] || bad "missing $f"
done
for size in 16 32 48 256; do
  icon=$root/share/icons/hicolor/${size}x${size}/apps/kinra3d.png
  if [ ! -f "$icon" ]; then
    bad "missing the ${size} px icon"
  elif command -v identify >/dev/null; then
    got=$(identify -format '%wx%h' "$icon" 2>/dev/null)
    [ "$got" = "${size}x${size}" ] || bad "the ${size} px icon is $got"
  fi
done

# The desktop entry as the desktop's own validator reads it.
if command -v desktop-file-validate >/dev/null; then
  out=$(desktop-file-validate "$root/share/applications/kinra3d.desktop" 2>&1) || bad "desktop-file-validate: $out"
  [ -z "$out" ] || bad "desktop-file-validate: $out"
else
  echo "note: desktop-file-validate is not here (scripts/setup installs it)"
fi
grep -q '^Exec=kinra3d --open %f$' "$root/share/applications/kinra3d.desktop" || bad "the entry's Exec"
grep -q '^MimeType=application/x-kinra3d-scene;$' "$root/share/applications/kinra3d.desktop" || bad "the entry's type"
# The manual page beside --help.
[ -f "$root/share/man/man1/kinra3d.1" ] || bad "missing the man page share/man/man1/kinra3d.1"

# The scene type in the file-type database built from the staged folder:
# a scene file (an AVI form with the scene's chunk) is a scene document.
if command -v update-mime-database >/dev/null; then
  update-mime-database "$root/share/mime" >/dev/null 2>&1 || bad "update-mime-database"
  scene=$stage/first.k3d
  printf 'RIFF\x1c\x00\x00\x00AVI LIST\x04\x00\x00\x00hdrlSCNE\x04\x00\x00\x00\x00\x00\x00\x00' >"$scene"
  if command -v xdg-mime >/dev/null && command -v gio >/dev/null; then
    type=$(XDG_DATA_DIRS="$root/share:/usr/share" XDG_DATA_HOME="$stage/nohome" XDG_CURRENT_DESKTOP=GNOME \
           xdg-mime query filetype "$scene" 2>/dev/null)
    [ "$type" = "application/x-kinra3d-scene" ] || bad "xdg-mime gives '$type' for a scene"
  else
    grep -q 'application/x-kinra3d-scene' "$root/share/mime/globs2" || bad "the scene type is not in globs2"
  fi
fi

# The installed program starts (headless: no display) and draws its frame.
config=$stage/config
mkdir -p "$config"
if ! (cd "$stage" && env -u DISPLAY -u KINRA3D_RESDIR KINRA3D_CONFIG="$config" "$root/bin/kinra3d" --screenshot "$stage/frame.png" \
        >"$stage/run.log" 2>&1); then
  cat "$stage/run.log"
  bad "the installed program did not start"
fi
[ -s "$stage/frame.png" ] || bad "no screenshot from the installed program"

[ $fail -eq 0 ] && echo "installed into $stage: all checks passed"
exit $fail
