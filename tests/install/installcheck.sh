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

# The program, its resource library and its filters in a folder of its own
# under lib/, reached through bin/; its manual, palettes and ink table, the
# same on every machine, under share/.
[ -L "$root/bin/kinra3d" ] || bad "bin/kinra3d is not a link"
[ -x "$root/bin/kinra3d" ] || bad "bin/kinra3d does not lead to the program"
for f in lib/kinra3d/kinra3d lib/kinra3d/K3DIntl.dll lib/kinra3d/filters/bmp.flt share/kinra3d/inks.txt \
         share/kinra3d/grey.cpl share/kinra3d/help/map.txt share/kinra3d/help/contents.html \
         share/kinra3d/help/index.html share/applications/kinra3d.desktop share/mime/packages/kinra3d.xml \
         share/metainfo/org.halvo.kinra3d.metainfo.xml; do
  [ -e "$root/$f" ] || bad "missing $f"
done
for f in lib/kinra3d/help lib/kinra3d/inks.txt lib/kinra3d/grey.cpl; do
  [ -e "$root/$f" ] && bad "$f is under lib/ (architecture-independent files go under share/)"
done
# Every installed file, the link among them, is in the install manifest
# (which names them without the staging folder).
manifest=$build/install_manifest.txt
grep -qxF "$prefix/bin/kinra3d" "$manifest" || bad "bin/kinra3d is not in install_manifest.txt"
while IFS= read -r f; do
  grep -qxF "${f#"$stage"}" "$manifest" || bad "$f is installed but not in install_manifest.txt"
done < <(find "$root" -type f -o -type l)

# The software centres' description as their own validator reads it.
if command -v appstreamcli >/dev/null; then
  out=$(appstreamcli validate --no-net "$root/share/metainfo/org.halvo.kinra3d.metainfo.xml" 2>&1) ||
    bad "appstreamcli validate: $out"
else
  echo "note: appstreamcli is not here (scripts/setup installs it)"
fi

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

# The installed program finds its manual and palettes under share/ and its
# plug-ins in its own folder, and copies no plug-in into the user's folder.
config=$stage/config2
mkdir -p "$config"
if ! (cd "$stage" && env -u DISPLAY -u KINRA3D_RESDIR -u KINRA_HELP_DIR KINRA3D_CONFIG="$config" \
        "$root/bin/kinra3d" --check-connections >"$stage/check.log" 2>&1); then
  cat "$stage/check.log"
  bad "the installed program's connection check failed"
fi
grep -qxF "help	$root/share/kinra3d/help" "$stage/check.log" || bad "the manual: $(grep '^help' "$stage/check.log")"
grep -qxF "palettes	$root/share/kinra3d/" "$stage/check.log" || bad "the palettes: $(grep '^palettes' "$stage/check.log")"
grep -qxF "plug-ins	$root/lib/kinra3d/filters/" "$stage/check.log" ||
  bad "the plug-ins: $(grep '^plug-ins' "$stage/check.log")"
for f in bmp tga meta emf tmf; do
  grep -qxF "plug-in	$root/lib/kinra3d/filters/$f.flt" "$stage/check.log" || bad "the $f plug-in is not listed"
done
[ -f "$config/inks.txt" ] || [ -n "$(find "$config" -name inks.txt)" ] || bad "the ink table did not reach the user's folder"
[ -z "$(find "$config" -name '*.flt')" ] || bad "plug-ins were copied into the user's folder: $(find "$config" -name '*.flt')"

# The uninstall the README gives: every file of the manifest removed leaves
# nothing behind, no dangling link in bin/.
sed "s|^|$stage|" "$manifest" | xargs -d '\n' rm -f
# (The file-type database update-mime-database built above is the
# desktop's cache, made again by the README's second command.)
left=$(find "$root" -path "$root/share/mime" -prune -o \( -type f -o -type l \) -print)
[ -z "$left" ] || bad "left after the uninstall: $left"

[ $fail -eq 0 ] && echo "installed into $stage: all checks passed"
exit $fail
