#!/bin/sh
# Installs the programs into a temporary prefix and starts them from there:
# the tool answers and writes the kit, the program starts (offscreen) and
# keeps running from the remembered reviews folder, the menu entry and the
# icons are in place.
set -eu
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
for f in bin/critora bin/critora-pages share/applications/critora.desktop \
         share/icons/hicolor/48x48/apps/critora.png share/icons/hicolor/256x256/apps/critora.png; do
    [ -e "$prefix/$f" ] || { echo "missing after install: $f"; exit 1; }
done
grep -q '^Exec=critora --reviews-folder$' "$prefix/share/applications/critora.desktop"
# Publishing is a module the program loads when its dialog opens.
find "$prefix" -path '*/critora/critora-publish.so' | grep -q . ||
    { echo "missing after install: the publishing module"; exit 1; }
"$prefix/bin/critora-pages" --help >/dev/null
# Publishing, too, is a program of its own that the tool must find.
"$prefix/bin/critora-pages" publish --help | grep -q '^Usage: critora-pages publish' ||
    { echo "the installed tool does not publish"; exit 1; }
# Help and version need no display.
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$prefix/bin/critora" --help | grep -q '^Usage: critora' ||
    { echo "critora --help did not answer without a display"; exit 1; }
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$prefix/bin/critora" --version | grep -q '^critora [0-9]' ||
    { echo "critora --version did not answer"; exit 1; }
# The kit is drawn by a program of its own, which the tool must find where
# it was installed.
QT_QPA_PLATFORM=offscreen "$prefix/bin/critora-pages" kit --out "$prefix/site/reviews" --kind quake \
    >/dev/null 2>&1 || { echo "the installed tool wrote no kit"; exit 1; }
[ -s "$prefix/site/reviews/q1.gif" ] || { echo "missing after kit: site/reviews/q1.gif"; exit 1; }
# The helper programs read the settings beside the tool, not beside
# themselves: a publishing target named there is found.
mkdir "$prefix/remote"
printf '[Publish]\nsite.Url=file://%s/remote\nsite.Folder=%s/site\n' "$prefix" "$prefix" \
    > "$prefix/bin/critora.ini"
"$prefix/bin/critora-pages" publish --target site --dry-run >/dev/null ||
    { echo "the installed publish did not read the tool's settings"; exit 1; }
# Only the command word hands over: a folder named like a command is a folder.
mkdir "$prefix/publish"
( cd "$prefix" && bin/critora-pages check --dir publish ) | grep -q '^publish/Quake.DAT: no file$' ||
    { echo "an option's value was taken for the command"; exit 1; }
mkdir "$prefix/reviews"
printf '[Reviews]\nFolder=%s\n' "$prefix/reviews" > "$prefix/bin/critora.ini"
status=0
( cd / && HOME="$prefix" QT_QPA_PLATFORM=offscreen timeout 3 "$prefix/bin/critora" --reviews-folder ) || status=$?
[ "$status" -eq 124 ] || { echo "the installed program ended at start (status $status)"; exit 1; }
# It went past the reviews folder without asking and into its main window,
# which took the lock of its drafts.
ls "$prefix"/.local/share/Critora/drafts-*.lock >/dev/null 2>&1 ||
    { echo "the installed program did not reach its main window"; exit 1; }
echo "installed and started from $prefix"
