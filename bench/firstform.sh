#!/bin/sh
# The first usable form: from critora's start with the full session (3 x 151
# largest reviews) to the Quake form shown with the session in, against a
# bare Qt window's first showing, and the same with no session files,
# taking turns, RUNS rounds, so that the machine's load weighs on each
# alike; medians. A
# small X client (wait-window --click) starts the program, clicks "Quake
# Review" every 5 ms from the moment the window is mapped (the button does
# nothing until the session is in) and notes the moment the title names the
# Quake form, which the window sets as it shows it.
# Usage: bench/firstform.sh [build folder] [RUNS]
set -eu
. "$(dirname "$0")/timing.sh"
need_display "$0" "$@"
bin=$(cd "${1:-build}/bin" && pwd)
wait_for_display
runs=${2:-11}
full=$(mktemp -d); empty=$(mktemp -d)
trap 'rm -rf "$full" "$empty"' EXIT
(cd "$full" && "$bin/make-session")

once() {
    shown=$(timeout 60 "$bin/wait-window" "$@" 2>/dev/null) || { echo "firstform.sh: no window from $*" >&2; exit 1; }
    pid=${shown#* }
    kill "$pid"; wait "$pid" 2>/dev/null || true
    sleep 0.3
    echo "${shown% *}"
}

# The same click with no session files shows what the window and the form
# cost before any session is read.
bare="" form="" none=""
for i in $(seq "$runs"); do
    bare="$bare $(cd "$empty" && once "Bare window" "$bin/bare-window")"
    none="$none $(cd "$empty" && once --click 66 24 "Main Menu : Create a Quake review" "Main menu" "$bin/critora")"
    form="$form $(cd "$full" && once --click 66 24 "Main Menu : Create a Quake review" "Main menu" "$bin/critora")"
done
b=$(echo "$bare" | tr ' ' '\n' | grep . | median)
n=$(echo "$none" | tr ' ' '\n' | grep . | median)
f=$(echo "$form" | tr ' ' '\n' | grep . | median)
printf 'bare window shown: %s ms\n' "$b"
printf 'Quake form in use, no session files: %s ms   ratio %s\n' "$n" "$(ratio "$n" "$b")"
printf 'Quake form in use, full session: %s ms   ratio %s\n' "$f" "$(ratio "$f" "$b")"
echo "runs, full session: $form"
