#!/usr/bin/env bash
# CPU time of the terminal front end while it waits: 5 seconds at the main
# menu (a blocking key wait) and 5 seconds at the thank-you screen (a polling
# loop), in tmux at 80 x 43. Target: under 1% of one core for each.
set -euo pipefail
binary=$(realpath "${1:-build/nuclivo}")
command -v tmux >/dev/null || { echo "terminal_idle: tmux is not installed" >&2; exit 1; }
work=$(mktemp -d)
socket="nuclivo-bench-$$"
trap 'tmux -L "$socket" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT

printf 'set -g status off\n' >"$work/tmux.conf"
tmux -L "$socket" -f "$work/tmux.conf" new-session -d -s t -x 80 -y 43 "cd '$work' && exec '$binary' --terminal"

wait_for() {
    for _ in $(seq 200); do
        tmux -L "$socket" capture-pane -p -t t | grep -qF "$1" && return 0
        sleep 0.05
    done
    echo "terminal_idle: the screen never showed '$1'" >&2
    exit 1
}

pid=$(tmux -L "$socket" display -p -t t '#{pane_pid}')
ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
hz=$(getconf CLK_TCK)

measure() {
    sleep 1  # the screen's first frames settle
    local before after
    before=$(ticks)
    sleep 5
    after=$(ticks)
    awk -v t=$((after - before)) -v hz="$hz" -v name="$1" \
        'BEGIN { printf "%s: %.2f%% of one core over 5 s (target < 1%%)\n", name, 100 * t / hz / 5 }'
}

wait_for "Q...  Quit"
measure "waiting at the main menu"
tmux -L "$socket" send-keys -t t q
wait_for "Thank You for Using Nuclivo"
measure "waiting at the thank-you screen"
tmux -L "$socket" send-keys -t t x
