#!/usr/bin/env bash
# Installs the Debian packages the project needs, only when some are missing.
set -euo pipefail

packages=(
    cmake ninja-build g++ pkg-config
    dpkg-dev file               # the Debian package: dpkg-shlibdeps and ELF detection
    appstream groff-base        # its metainfo and manual page are checked
    qt6-base-dev libgl-dev
    libgtest-dev
    clang libclang-rt-14-dev   # libFuzzer and the sanitizer runtimes
    clang-format-14             # the sources' form, checked by the tests
    iproute2 util-linux         # network namespaces for every test that opens a socket
    locales                     # localedef, for the tests in odd character sets
    xvfb xauth
    fonts-ipafont-gothic fonts-noto-cjk  # the receive view: Noto Sans Mono CJK JP
    g++-mingw-w64-x86-64-posix  # the Windows build
    nsis                        # its installer
    wine wine64                 # runs the Windows build's tests
    tmux vim-tiny nano dialog procps vttest  # the terminal screen against tmux, on real programs
    libvterm-dev                # and against libvterm (in the tests only)
    socat                       # a full-screen program behind a serial port, for the pictures;
                                # and with picocom, pyserial and ser2net, on the ports served
    picocom python3-serial ser2net
    lrzsz                       # the other side of the file transfers
)

missing=()
for p in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
    [ "$status" = "install ok installed" ] || missing+=("$p")
done
sudo=""
[ "$(id -u)" -ne 0 ] && sudo=sudo
if [ ${#missing[@]} -gt 0 ]; then
    echo "installing: ${missing[*]}"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
# The Japanese locale the demo and the Windows tests run in: Wine makes the names of the
# files a Windows program creates in it (a received file's Japanese name among them).
if ! locale -a 2>/dev/null | grep -qix 'ja_JP\.utf-\?8'; then
    $sudo localedef -i ja_JP -f UTF-8 ja_JP.UTF-8
fi
