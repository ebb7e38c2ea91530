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
for needed in libqt6widgets6 fonts-ipafont-gothic qt6-qpa-plugins; do
    grep -q "^$needed" "$work/depends" || { echo "FAIL: the package does not depend on $needed"; exit 1; }
done
dpkg-deb -c "$deb" > "$work/contents"
for f in ./usr/bin/vxnl48 ./usr/share/applications/vxnl48.desktop ./usr/share/pixmaps/vxnl48.xpm; do
    grep -q " $f\$" "$work/contents" || { echo "FAIL: $f is not in the package"; exit 1; }
done
# apt resolves the package and its dependencies (without changing this machine).
apt-get install --simulate -qq "$deb" > "$work/apt.log" 2>&1 || { cat "$work/apt.log"; exit 1; }

dpkg-deb -x "$deb" "$work/root"
"$work/root/usr/bin/vxnl48" --version > "$work/version"
grep -q '2.0.0.0 (R040926)' "$work/version" || { echo "FAIL: version"; cat "$work/version"; exit 1; }
# The packaged program opens its window (offscreen, in a network namespace of its own,
# since it starts a search at once) and keeps running until it is closed.
QT_QPA_PLATFORM=offscreen unshare --net --map-root-user "$work/root/usr/bin/vxnl48" &
pid=$!
sleep 2
kill -0 "$pid" || { echo "FAIL: the packaged program did not keep running"; exit 1; }
kill "$pid"
wait "$pid" 2>/dev/null || true
echo "package: ok"
