# Shared by the benchmark scripts: a clock, the median of paired runs, the
# ratio of two medians, and an X server for the scripts that need one.
now() { date +%s.%N; }
# Seconds since the time $1 that now gave.
since() { awk "BEGIN {print $(now) - $1}"; }
# The median of the numbers given, or of those on standard input.
median() {
    if [ $# -gt 0 ]; then echo "$@" | tr ' ' '\n'; else cat; fi |
        grep . | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'
}
# $1 / $2, to two places.
ratio() { awk "BEGIN {printf \"%.2f\", $1 / $2}"; }
# One line of a paired benchmark: the label $2 padded to $1 characters,
# then the medians of the times $4 and $6 (seconds), named $3 and $5, and
# their ratio.
report_pair() {
    first=$(median $4); second=$(median $6)
    printf "%-${1}s %s %.3f s   %s %.3f s   ratio %s\n" "$2" "$3" "$first" "$5" "$second" \
        "$(ratio "$first" "$second")"
}
# Runs the calling script (its path and arguments given) again under Xvfb
# when no X server is there; returns when one is.
need_display() {
    [ -n "${DISPLAY:-}" ] || exec xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" "$@"
}
# Waits for the X server, which may still be coming up when the script
# starts.
wait_for_display() {
    for i in $(seq 200); do xdotool getdisplaygeometry >/dev/null 2>&1 && return; sleep 0.05; done
}
# One line of a paired benchmark by the ratio of each pair: the label $2
# padded to $1 characters, the medians of the times $4 and $6 (seconds),
# named $3 and $5, and the median, least and most of the per-pair ratios.
report_ratios() {
    ratios=$(awk -v a="$4" -v b="$6" 'BEGIN {
        n = split(a, x, " "); split(b, y, " ")
        for (i = 1; i <= n; i++) if (x[i] > 0 && y[i] > 0) printf "%.3f\n", x[i] / y[i]
    }')
    printf "%-${1}s %s %.3f s   %s %.3f s   ratio %s (min %s, max %s, %s pairs)\n" "$2" "$3" \
        "$(median $4)" "$5" "$(median $6)" "$(median $ratios)" \
        "$(echo "$ratios" | sort -n | head -1)" "$(echo "$ratios" | sort -n | tail -1)" \
        "$(echo "$ratios" | grep -c .)"
}
