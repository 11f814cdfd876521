#!/bin/bash
# critora-pages publish over SFTP to an sshd of the benchmark's own on
# 127.0.0.1, against rsync -a over SSH to the same server, run side by side in
# pairs; prints the medians of RUNS pairs and the median, least and most of
# the per-pair ratios, of the wall time and of the CPU time (user + system,
# with the ssh and sftp clients each starts). The site is the largest
# session's pages (3 x 151 reviews) with a 60 KB picture each and the kit.
# Three times: the first publish into an empty folder against rsync into an
# empty folder, a publish with one page changed against an rsync that finds
# nothing to send, and a first publish of SMALL small files (200 to 3,000
# bytes; 20,000 unless given). Needs root (sshd logs the user in with a key).
# Usage: bench/publish.sh BUILD_DIR [RUNS] [SMALL]
set -e
. "$(dirname "$0")/timing.sh"
build=$(cd "${1:-build}" && pwd)
runs=${2:-5}
small=${3:-20000}
work=$(mktemp -d)
sshd_pid=""
trap '[ -n "$sshd_pid" ] && kill "$sshd_pid"; rm -rf "$work"' EXIT
cd "$work"

"$build/bin/make-session"
mkdir -p site/reviews
"$build/bin/critora-pages" render --out site/reviews >/dev/null
QT_QPA_PLATFORM=offscreen "$build/bin/critora-pages" kit --out site/reviews >/dev/null
i=0
for page in site/reviews/*.htm*; do
    i=$((i + 1))
    head -c 61440 /dev/urandom > "site/reviews/shot$i.jpg"
done

ssh-keygen -q -t ed25519 -N '' -f hostkey
ssh-keygen -q -t ed25519 -N '' -f userkey
cp userkey.pub authorized_keys
mkdir -p /run/sshd
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
cat > sshd_config <<END
Port $port
ListenAddress 127.0.0.1
HostKey $work/hostkey
AuthorizedKeysFile $work/authorized_keys
PidFile none
StrictModes no
UsePAM no
PasswordAuthentication no
PermitRootLogin prohibit-password
Subsystem sftp internal-sftp
LogLevel ERROR
END
/usr/sbin/sshd -D -f "$work/sshd_config" &
sshd_pid=$!
sleep 0.5
user=$(id -un)
fingerprint=$(ssh-keygen -l -f hostkey.pub | cut -d' ' -f2)
ssh_command="ssh -p $port -i $work/userkey -o UserKnownHostsFile=$work/kh -o StrictHostKeyChecking=accept-new -o BatchMode=yes"

publish() {
    "$build/bin/critora-pages" publish --site site --to "sftp://$user@127.0.0.1:$port$work/$1" \
        --identity userkey --known-hosts "$work/kh2" --trust "$fingerprint" >/dev/null
}
sync_up() {
    rsync -a --exclude .critora-publish -e "$ssh_command" site/ "$user@127.0.0.1:$work/$1/"
}

# Wall and CPU seconds of a command, appended to the lists named $1 and $2.
TIMEFORMAT="%R %U %S"
timed() {
    local wall_list=$1 cpu_list=$2
    shift 2
    local times t_wall t_user t_sys
    times=$({ time "$@" >/dev/null 2>&1; } 2>&1 | tail -1)
    read -r t_wall t_user t_sys <<<"$times"
    printf -v "$wall_list" "%s %s" "${!wall_list}" "$t_wall"
    printf -v "$cpu_list" "%s %s" "${!cpu_list}" "$(awk "BEGIN {print $t_user + $t_sys}")"
}

fp="" fpc="" fr="" frc="" ap="" apc="" ar="" arc=""
for i in $(seq "$runs"); do
    rm -rf published copied site/.critora-publish
    timed fp fpc publish published
    timed fr frc sync_up copied
    echo "<!-- run $i -->" >> site/reviews/$(ls site/reviews | grep '\.htm' | head -1)
    timed ap apc publish published
    # rsync sees the changed page too: bring the copy level first, unmeasured.
    sync_up copied
    timed ar arc sync_up copied
done
diff -r -x .critora-publish site published >/dev/null || { echo "the published folder differs from the site"; exit 1; }

echo "site: $(find site -type f -not -path '*/.critora-publish/*' | wc -l) files, $(du -sh --exclude .critora-publish site | cut -f1)"
report_ratios 34 "first publish, empty folder:" publish "$fp" rsync "$fr"
report_ratios 34 "  CPU:" publish "$fpc" rsync "$frc"
report_ratios 34 "one page changed (rsync: none):" publish "$ap" rsync "$ar"
report_ratios 34 "  CPU:" publish "$apc" rsync "$arc"

# Many small files: each costs its round trips, which a large file hides.
rm -rf site published copied
mkdir -p site/s
for n in $(seq "$small"); do
    head -c $((200 + (n * 7919) % 2801)) /dev/urandom > "site/s/$((n % 100))-$n.htm" 2>/dev/null ||
        { mkdir -p site/s; }
done
sp="" spc="" sr="" src=""
for i in $(seq "$runs"); do
    rm -rf published copied site/.critora-publish
    timed sp spc publish published
    timed sr src sync_up copied
done
diff -r -x .critora-publish site published >/dev/null || { echo "the published folder differs from the site"; exit 1; }
echo "small files: $(find site -type f -not -path '*/.critora-publish/*' | wc -l), $(du -sh --exclude .critora-publish site | cut -f1)"
report_ratios 34 "first publish, small files:" publish "$sp" rsync "$sr"
report_ratios 34 "  CPU:" publish "$spc" rsync "$src"
