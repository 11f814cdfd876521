#!/bin/sh
# critora-pages publish over SFTP to an sshd of the benchmark's own on
# 127.0.0.1, against rsync -a over SSH to the same server, run side by side;
# prints the medians of RUNS paired runs and their ratios. The site is the
# largest session's pages (3 x 151 reviews) with a 60 KB picture each and the
# kit. Twice: the first publish into an empty folder against rsync into an
# empty folder, and a publish with one page changed against an rsync that
# finds nothing to send. Needs root (sshd logs the user in with a key).
# Usage: bench/publish.sh BUILD_DIR [RUNS]
set -e
. "$(dirname "$0")/timing.sh"
build=$(cd "${1:-build}" && pwd)
runs=${2:-5}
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

first_publish="" first_rsync="" again_publish="" again_rsync=""
for i in $(seq "$runs"); do
    rm -rf published copied site/.critora-publish
    t=$(now); publish published; first_publish="$first_publish $(since "$t")"
    t=$(now); sync_up copied; first_rsync="$first_rsync $(since "$t")"
    echo "<!-- run $i -->" >> site/reviews/$(ls site/reviews | grep '\.htm' | head -1)
    t=$(now); publish published; again_publish="$again_publish $(since "$t")"
    # rsync sees the changed page too: bring the copy level first, unmeasured.
    sync_up copied
    t=$(now); sync_up copied; again_rsync="$again_rsync $(since "$t")"
done
diff -r -x .critora-publish site published >/dev/null || { echo "the published folder differs from the site"; exit 1; }

echo "site: $(find site -type f -not -path '*/.critora-publish/*' | wc -l) files, $(du -sh --exclude .critora-publish site | cut -f1)"
report_pair 32 "first publish, empty folder:" publish "$first_publish" rsync "$first_rsync"
report_pair 32 "one page changed (rsync: none):" publish "$again_publish" rsync "$again_rsync"
