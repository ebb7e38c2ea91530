#!/usr/bin/env bash
# Builds the Debian package, checks that apt can install it with its dependencies, and
# starts the program from the package's files. Usage: package_test.sh BUILD_DIR
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf --one-file-system "$work"' EXIT
(cd "$build" && cpack -B "$work/out" > "$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; exit 1; }
deb=$(ls "$work"/out/vxnl48_*_amd64.deb)
echo "package: $(basename "$deb"), $(stat -c %s "$deb") bytes"

dpkg-deb -f "$deb" Depends > "$work/depends.line"
tr ',' '\n' < "$work/depends.line" | sed 's/^ //' > "$work/depends"
for needed in libqt6widgets6 fonts-noto-cjk qt6-qpa-plugins; do
    grep -q "^$needed" "$work/depends" || { echo "FAIL: the package does not depend on $needed"; exit 1; }
done
dpkg-deb -c "$deb" > "$work/contents"
metainfo=./usr/share/metainfo/jp.vxnl48.vxnl48.metainfo.xml
for f in ./usr/bin/vxnl48 ./usr/share/applications/vxnl48.desktop ./usr/share/pixmaps/vxnl48.xpm \
         "$metainfo" ./usr/share/man/man1/vxnl48.1.gz; do
    grep -q " $f\$" "$work/contents" || { echo "FAIL: $f is not in the package"; exit 1; }
done
# apt resolves the package and its dependencies (without changing this machine).
apt-get install --simulate -qq "$deb" > "$work/apt.log" 2>&1 || { cat "$work/apt.log"; exit 1; }

dpkg-deb -x "$deb" "$work/root"
# The desktop's conventions: the icon theme at every usual size, metainfo that AppStream
# accepts and that names the desktop entry, a manual page that formats without warnings.
for size in 16 32 48 64 128 256; do
    png="$work/root/usr/share/icons/hicolor/${size}x${size}/apps/vxnl48.png"
    file -b "$png" 2>/dev/null | grep -q "^PNG image data, $size x $size," ||
        { echo "FAIL: no ${size}x${size} PNG icon in the theme"; exit 1; }
done
appstreamcli validate --no-net "$work/root/$metainfo" > "$work/appstream.log" 2>&1 ||
    { echo "FAIL: AppStream refuses the metainfo"; cat "$work/appstream.log"; exit 1; }
grep -q '<launchable type="desktop-id">vxnl48.desktop</launchable>' "$work/root/$metainfo" ||
    { echo "FAIL: the metainfo does not name the desktop entry"; exit 1; }
zcat "$work/root/usr/share/man/man1/vxnl48.1.gz" > "$work/vxnl48.1"
groff -man -Tutf8 -ww -z "$work/vxnl48.1" 2> "$work/man.log"
[ ! -s "$work/man.log" ] || { echo "FAIL: the manual page has warnings"; cat "$work/man.log"; exit 1; }
for option in --search --password-stdin --tcp --serial --list-ports --version; do
    grep -q -- "$(printf '%s' "$option" | sed 's/-/\\\\-/g')" "$work/vxnl48.1" ||
        { echo "FAIL: the manual page lacks $option"; exit 1; }
done
"$work/root/usr/bin/vxnl48" --version > "$work/version"
[ "$(cat "$work/version")" = "vxnl48 2.0.0.0" ] || { echo "FAIL: version"; cat "$work/version"; exit 1; }
# The packaged program opens its window (offscreen, in a network namespace of its own,
# since it starts a search at once) and keeps running until it is closed.
QT_QPA_PLATFORM=offscreen unshare --net --map-root-user "$work/root/usr/bin/vxnl48" &
pid=$!
sleep 2
kill -0 "$pid" || { echo "FAIL: the packaged program did not keep running"; exit 1; }
kill "$pid"
wait "$pid" 2>/dev/null || true
echo "package: ok"
