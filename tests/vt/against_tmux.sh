#!/usr/bin/env bash
# The terminal screen against tmux's emulator, on the same bytes: real programs are recorded
# in a pseudo-terminal of 80x24 (a colour log, ls, vi, top, a bash session with line
# editing and Ctrl+C, a dialog menu, nano, Japanese text, vttest's menu), and each
# recording, whole and cut at a few points inside it, is shown by tmux in a detached session
# of the same size and by the screen; the text, the colours and attributes of every cell,
# and the cursor must agree. vttest's screens of cursor movements are compared with
# libvterm instead: they back up from the last column with a character waiting to wrap,
# where tmux (which keeps such a cursor past the last column) and xterm differ.
# Usage: against_tmux.sh RECORD_PTY COMPARE_SCREEN VTERM_DUMP
set -euo pipefail
record=$(realpath "$1") compare=$(realpath "$2") vterm=$(realpath "$3")
for tool in tmux vi top dialog nano vttest; do
    command -v "$tool" >/dev/null || { echo "missing: $tool (scripts/install-deps.sh installs it)" >&2; exit 1; }
done
tmp=$(mktemp -d)
socket="$tmp/tmux.socket"
server=""
cleanup() {
    if [ -n "$server" ]; then kill "$server" 2>/dev/null || true; fi
    rm -rf "$tmp"
}
trap cleanup EXIT
t() { tmux -S "$socket" -f /dev/null "$@"; }

# A recording: NAME, then its script's steps (one argument each), then -- and the command.
recorded=()
record_case() {
    local name=$1; shift
    : > "$tmp/$name.script"
    while [ "$1" != -- ]; do printf '%s\n' "$1" >> "$tmp/$name.script"; shift; done
    shift
    (cd "$tmp" && "$record" 80 24 "$tmp/$name.rec" "$tmp/$name.script" "$@")
    recorded+=("$name")
}

printf 'first line\nsecond line\n' > "$tmp/edit.txt"
record_case colour-log -- sh -c 'i=1; while [ $i -le 300 ]; do printf "\033[3%dm%04d\033[0m \033[1mlog\033[22m line \033[4m%d\033[24m \033[38;5;%dmcolour\033[0m \033[48;2;0;0;%dmrgb\033[0m\n" $((i % 8)) $i $i $((i % 256)) $((i % 200)); i=$((i + 1)); done'
record_case ls mark -- ls --color=always -l -a /usr/share/doc
record_case vi "600 ihello world\e" "200 :s/world/there/\r" "200 o日本語のテキスト\e" mark "200 gg" "200 :wq\r" -- vi -u NONE -i NONE -N edit.txt
record_case top "1500" mark "1000 q" -- top -d 0.5
record_case bash "400 echo hello world" "200 \e[D\e[D\e[D\e[D\e[DX" "200 \r" "300 sleep 10\r" "500 \x03" \
    "300 printf '\\033[31mred\\033[0m and 日本\\n'\r" mark "300 echo done\e[D\e[D\x01\e[3~" "200 \r" "300 exit\r" \
    -- env PS1='$ ' bash --norc --noprofile -i
record_case dialog "800" mark "300 \e[B" "300 \e[B" "300 \r" -- dialog --menu "Choose one" 15 50 4 1 one 2 two 3 three 4 four
record_case nano "800 some text" mark "200 \r日本語" "300 \x18" "300 n" -- nano -I -R edit2.txt
record_case japanese -- sh -c 'printf "日本語のテキスト ｶﾀｶﾅ 全角ＡＢＣ\n\x65\xcc\x81 combining\n"; printf "%s\n" "wide at the end: 0123456789012345678901234567890123456789012345678901234567890123456789012345678日本"'
# vttest's menu, after it has asked what the terminal is (the recorder answers as the
# screen does).
record_case vttest "800" mark "300 0\r" -- vttest
# Its first test's screens, for libvterm: the frame drawn by cursor movements, and the
# leading zeros (the autowrap screens between them switch to 80 columns, which clears the
# screen here and in tmux, as on a VT100, and nothing in libvterm; they are the unit
# tests', tests/vt/screen_test.cpp).
(cd "$tmp" && "$record" 80 24 "$tmp/vttest-movements.rec" /dev/stdin vttest) <<'STEPS'
quiet 400
0 1\r
quiet 400
mark
300 \r
quiet 400
mark
300 \r
quiet 400
mark
300 \r
quiet 400
mark
300 \r
quiet 400
0 0\r
STEPS

# The server, started once, ended by its own PID.
t new-session -d -s keep -x 80 -y 24 "sleep 3600"
server=$(t display -p -t keep '#{pid}')

failed=0 compared=0
for name in "${recorded[@]}"; do
    while read -r offset; do
        [ "$offset" -gt 0 ] || continue
        rm -f "$tmp/shown"
        t new-session -d -s show -x 80 -y 24 \
            "stty raw -echo -opost -isig; head -c $offset '$tmp/$name.rec'; touch '$tmp/shown'; exec sleep 3600"
        for _ in $(seq 1 100); do [ -e "$tmp/shown" ] && break; sleep 0.05; done
        sleep 0.3
        t capture-pane -p -e -t show > "$tmp/capture"
        cursor=$(t display -p -t show '#{cursor_x},#{cursor_y}')
        t kill-session -t show
        compared=$((compared + 1))
        if ! out=$("$compare" 80 24 "$tmp/$name.rec" "$offset" "$tmp/capture" "$cursor"); then
            echo "$name, after $offset bytes: the screen differs from tmux's"
            echo "$out"
            failed=1
        fi
    done < "$tmp/$name.rec.marks"
done
# libvterm, at the marks (the recording's end, after vttest's own end, is left out, and so
# are the autowrap screens).
for offset in $(head -n -1 "$tmp/vttest-movements.rec.marks"); do
    head -c "$offset" "$tmp/vttest-movements.rec" | tail -c 4000 | grep -q "Test of autowrap" && continue
    cursor=$("$vterm" 80 24 "$tmp/vttest-movements.rec" "$offset" "$tmp/capture")
    compared=$((compared + 1))
    if ! out=$("$compare" 80 24 "$tmp/vttest-movements.rec" "$offset" "$tmp/capture" "$cursor"); then
        echo "vttest's first test, after $offset bytes: the screen differs from libvterm's"
        echo "$out"
        failed=1
    fi
done
echo "$compared screens compared with tmux's and libvterm's"
exit $failed
