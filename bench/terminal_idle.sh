#!/usr/bin/env bash
# The interactive front ends: while they wait (CPU time, and wake-ups a
# second over 5 seconds on the main menu, the help page and the thank-you
# screen, in tmux at 80 x 43 and in a window on Xvfb), the terminal's bytes
# for each character typed at a prompt, and a terminal run's start-up
# (instructions: perf, else valgrind; figures.sh) and peak memory.
# Prints the table of figures and targets; fails when one is missed.
set -euo pipefail
here=$(dirname "$(realpath "$0")")
# shellcheck source=bench/figures.sh
source "$here/figures.sh"
binary=$(realpath "${1:-build/nuclivo}")
command -v tmux >/dev/null || { echo "terminal_idle: tmux is not installed" >&2; exit 1; }
work=$(mktemp -d)
socket="nuclivo-bench-$$"
xvfb=""
trap 'tmux -L "$socket" kill-server 2>/dev/null || true; [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true; rm -rf "$work"' EXIT

printf 'set -g status off\n' >"$work/tmux.conf"
hz=$(getconf CLK_TCK)
span=5

# A tmux window `name` of the given size running `command` in $work; a
# window of its own keeps the session while the program windows end.
tmux -L "$socket" -f "$work/tmux.conf" new-session -d -s b -n keep -x 80 -y 43 "sleep 3600"
start_pane() {
    local name=$1 columns=$2 rows=$3 command=$4
    tmux -L "$socket" new-window -d -t b -n "$name" "cd '$work' && exec $command"
    tmux -L "$socket" resize-window -t "b:$name" -x "$columns" -y "$rows"
}
pane_shows() { tmux -L "$socket" capture-pane -p -t "b:$1" 2>/dev/null | grep -qF "$2"; }
wait_for() {
    for _ in $(seq 300); do
        pane_shows "$1" "$2" && return 0
        sleep 0.05
    done
    echo "terminal_idle: the screen never showed '$2'" >&2
    exit 1
}
send() { tmux -L "$socket" send-keys -t "b:$1" "${@:2}"; }

ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
# CPU share and wake-ups a second of process $1 over the span, once its
# last frame is out.
idle_figures() {
    sleep 1
    local before after wakes
    before=$(ticks "$1")
    wakes=$(wake_ups_per_second "$1" "$span")
    after=$(ticks "$1")
    cpu=$(awk -v t=$((after - before)) -v hz="$hz" -v s="$span" 'BEGIN { printf "%.2f", 100 * t / hz / s }')
    wake=$wakes
}

# ---- The terminal at rest, and a prompt's bytes ----------------------------
start_pane idle 80 43 "'$binary' --terminal"
wait_for idle "Q...  Quit"
pid=$(tmux -L "$socket" display -p -t b:idle '#{pane_pid}')
idle_figures "$pid"
menu_cpu=$cpu menu_wake=$wake
send idle h
wait_for idle "hit any key"
idle_figures "$pid"
help_wake=$wake

# Each character typed at the starting activity's prompt, as the terminal
# receives it.
send idle ' '
wait_for idle "Q...  Quit"
send idle d p
wait_for idle "Original Activity ="
sleep 0.5
tmux -L "$socket" pipe-pane -O -t b:idle "cat >>'$work/typed.bytes'"
sleep 0.5
per_character=0
for character in 1 2 3 4 5 . 6 7; do
    before=$(stat -c %s "$work/typed.bytes")
    send idle -l "$character"
    now=$before
    for _ in $(seq 100); do
        sleep 0.05
        size=$(stat -c %s "$work/typed.bytes")
        [ "$size" -gt "$before" ] && [ "$size" = "$now" ] && break
        now=$size
    done
    bytes=$((now - before))
    ((bytes > per_character)) && per_character=$bytes
done
tmux -L "$socket" pipe-pane -t b:idle
send idle Enter
send idle -l mCi
send idle Enter t
send idle -l 1
send idle Enter
wait_for idle "Select Function N or Q"
send idle q
wait_for idle "Q...  Quit"
send idle q
wait_for idle "Thank You for Using Nuclivo"
idle_figures "$pid"
thanks_cpu=$cpu thanks_wake=$wake
send idle x

# ---- A terminal run's start-up and memory -----------------------------------
# Start-up: a run of one calculation at 80 x 43 (the title, the menu, the
# half-life screen, the prompts, the result), then the quit: what a terminal
# run costs, its frames included, as the batch figure counts a batch run.
startup=""
if [ "$counter" != none ]; then
    start_pane startup 80 43 "$(counting_prefix "$work/startup.count") '$binary' --terminal"
    wait_for startup "Q...  Quit"
    send startup d
    wait_for startup "Half-life Selection"
    send startup p
    wait_for startup "Original Activity ="
    send startup -l 100
    send startup Enter
    wait_for startup "Units (XXX)?"
    send startup -l mCi
    send startup Enter
    wait_for startup "Select Function C or T"
    send startup t
    wait_for startup "length of decay in days"
    send startup -l 14.3
    send startup Enter
    wait_for startup "Activity remaining"
    send startup q
    wait_for startup "Q...  Quit"
    send startup q
    wait_for startup "Thank You for Using Nuclivo"
    send startup x
    for _ in $(seq 600); do
        startup=$(instructions_in "$work/startup.count" 2>/dev/null || true)
        [ -n "$startup" ] && break
        sleep 0.05
    done
fi
peak=""
if [ -x /usr/bin/time ]; then
    start_pane memory 80 43 "/usr/bin/time -f %M -o '$work/terminal.rss' '$binary' --terminal"
    wait_for memory "Q...  Quit"
    send memory h
    wait_for memory "hit any key"
    send memory ' '
    wait_for memory "Q...  Quit"
    send memory q
    wait_for memory "Thank You for Using Nuclivo"
    send memory x
    for _ in $(seq 100); do
        [ -s "$work/terminal.rss" ] && break
        sleep 0.05
    done
    peak=$(awk '{ printf "%.2f", $1 / 1000 }' "$work/terminal.rss")
fi

# ---- The window at rest (Xvfb) ----------------------------------------------
window_menu="" window_help="" window_thanks="" no_window=""
if ! command -v Xvfb >/dev/null || ! command -v xdotool >/dev/null; then
    no_window="Xvfb or xdotool is not installed"
else
    Xvfb -displayfd 5 -screen 0 1280x1024x24 -nolisten tcp -noreset 5>"$work/display" 2>/dev/null &
    xvfb=$!
    for _ in $(seq 200); do
        [ -s "$work/display" ] && break
        sleep 0.05
    done
    export DISPLAY=":$(head -1 "$work/display")"
    mkdir -p "$work/window"
    (cd "$work/window" && exec "$binary" --window --snapshots shots) >/dev/null 2>&1 &
    window_pid=$!
    window_shows() {
        for _ in $(seq 300); do
            last=$(ls "$work/window/shots" 2>/dev/null | grep 'txt$' | tail -1)
            [ -n "$last" ] && grep -qF "$1" "$work/window/shots/$last" && return 0
            sleep 0.05
        done
        echo "terminal_idle: the window never showed '$1'" >&2
        exit 1
    }
    window=$(timeout 15 xdotool search --sync --onlyvisible --pid "$window_pid" --name '^NUCLIVO$' | head -1)
    timeout 10 xdotool windowfocus --sync "$window"
    window_shows "Q...  Quit"
    idle_figures "$window_pid"
    window_menu=$wake
    xdotool key --delay 40 h
    window_shows "hit any key"
    idle_figures "$window_pid"
    window_help=$wake
    xdotool key --delay 40 space
    window_shows "Q...  Quit"
    xdotool key --delay 40 q
    window_shows "Hit any key to exit"
    idle_figures "$window_pid"
    window_thanks=$wake
    xdotool key --delay 40 space
    wait "$window_pid" || true
fi

no_counter="no instruction counter: install linux-perf or valgrind"
echo "Interactive front ends (instructions: $counter)"
figure "terminal: CPU while waiting at the main menu" "$menu_cpu" 1 "% of a core"
figure "terminal: CPU while waiting at the thank-you screen" "$thanks_cpu" 1 "% of a core"
figure "terminal: wake-ups a second at the main menu" "$menu_wake" 1 ""
figure "terminal: wake-ups a second on the help page" "$help_wake" 1 ""
figure "terminal: wake-ups a second at the thank-you screen" "$thanks_wake" 1 ""
figure "window: wake-ups a second at the main menu" "$window_menu" 1 "" "$no_window"
figure "window: wake-ups a second on the help page" "$window_help" 1 "" "$no_window"
figure "window: wake-ups a second at the thank-you screen" "$window_thanks" 1 "" "$no_window"
figure "terminal: bytes written per character typed at a prompt" "$per_character" 8 bytes
figure "terminal: a run of one calculation, instructions" "$startup" 6500000 instructions "$no_counter"
figure "terminal: a run's peak resident memory (menu, help, quit)" "$peak" 4.5 MB "GNU time is not installed"
finish_figures
