# Shared by the benchmark scripts: a clock, and the median of paired runs.
now() { date +%s.%N; }
# Seconds since the time $1 that now gave.
since() { awk "BEGIN {print $(now) - $1}"; }
# The median of the numbers given, or of those on standard input.
median() {
    if [ $# -gt 0 ]; then echo "$@" | tr ' ' '\n'; else cat; fi |
        grep . | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'
}
