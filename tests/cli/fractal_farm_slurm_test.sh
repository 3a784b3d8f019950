#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# fractal_farm_slurm_test.sh FRACTAL_RENDER FRACTAL_FARM: starts a one-node
# Slurm cluster on this machine (munged, slurmctld and slurmd, on loopback,
# everything under a temporary folder, no systemd), farms through --slurm,
# and stops the cluster at the end whatever happens. The joined poster and
# the film must be the local render byte for byte.
set -eu
render="$(realpath "$1")"
farm="$(realpath "$2")"

if [ "$(id -u)" -ne 0 ]; then
    echo "skipped: slurmd runs as root, and this test is not"
    exit 77
fi
for program in munged slurmctld slurmd sbatch squeue scancel scontrol sinfo; do
    if ! PATH="$PATH:/usr/sbin" command -v "$program" >/dev/null; then
        echo "$program is missing: scripts/setup.sh installs slurmctld, slurmd, slurm-client and munge" >&2
        exit 1
    fi
done

dir="$(mktemp -d)"
# munged runs as the munge user, who must reach its socket in here.
chmod 0755 "$dir"
mkdir "$dir/munge" "$dir/state" "$dir/spool" "$dir/work"
chown munge:munge "$dir/munge"

# The cluster's state and the ends of its logs, for a run that went wrong:
# a job that never leaves the queue shows why there.
show_cluster() {
    echo "the cluster at the end: $(sinfo -h -o '%T %E' 2>/dev/null)" >&2
    squeue >&2 2>/dev/null || true
    tail -n 15 "$dir/slurmctld.log" "$dir/slurmd.log" >&2 2>/dev/null || true
}

stop_cluster() {
    local status=$?
    if [ -n "${watchdog:-}" ]; then
        # Its sleep too, which holds ctest's output open until it ends.
        pkill -P "$watchdog" 2>/dev/null || true
        kill "$watchdog" 2>/dev/null || true
    fi
    [ "$status" -eq 0 ] || show_cluster
    if [ -f "$dir/slurm.conf" ]; then
        scancel --full --quiet --user=root 2>/dev/null || true
        scontrol shutdown 2>/dev/null || true
    fi
    local pid_file pid
    for pid_file in "$dir/slurmctld.pid" "$dir/slurmd.pid" "$dir/munge/pid"; do
        [ -s "$pid_file" ] || continue
        pid="$(cat "$pid_file")"
        kill "$pid" 2>/dev/null || true
        for _ in $(seq 50); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        kill -9 "$pid" 2>/dev/null || true
    done
    rm -rf "$dir"
}
trap stop_cluster EXIT
trap 'exit 1' INT TERM HUP

# The whole test takes about 15 s. One that is still going after
# FRACTAL_SLURM_TEST_SECONDS (200 unless given) fails by itself, showing
# the cluster and stopping it, before ctest's limit kills the test and
# leaves the daemons running.
(
    sleep "${FRACTAL_SLURM_TEST_SECONDS:-200}"
    echo "the Slurm test still runs after ${FRACTAL_SLURM_TEST_SECONDS:-200} s" >&2
    # The command it waits for first (a farm cancels its jobs on SIGTERM),
    # then the test, whose trap runs once that command has ended.
    for child in $(pgrep -P $$); do
        [ "$child" = "$BASHPID" ] || kill -TERM "$child" 2>/dev/null || true
    done
    kill -TERM $$
) &
watchdog=$!

# Two ports nothing listens on, so that another cluster cannot answer.
free_port() {
    local port
    while :; do
        port=$((20000 + RANDOM % 20000))
        ss -Htln "sport = :$port" | grep -q . || break
    done
    echo "$port"
}

cp /etc/munge/munge.key "$dir/munge/key"
chown munge:munge "$dir/munge/key"
runuser -u munge -- /usr/sbin/munged --socket="$dir/munge/socket" --key-file="$dir/munge/key" \
    --pid-file="$dir/munge/pid" --log-file="$dir/munge/log" --seed-file="$dir/munge/seed"

host="$(hostname -s)"
# The daemons listen on the address the machine's name resolves to
# (NoInAddrAny below), 127.0.0.1 on some machines and 127.0.1.1 on a
# standard Debian install, so the clients are sent to that name too.
# The default process tracking needs a freezer cgroup, which these machines
# lack: the node would drain. The scheduler's delays would add seconds to
# every submission.
cat >"$dir/slurm.conf" <<EOF
ClusterName=farmtest
SlurmctldHost=$host
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$dir/munge/socket
SlurmUser=root
SlurmctldPort=$(free_port)
SlurmdPort=$(free_port)
StateSaveLocation=$dir/state
SlurmdSpoolDir=$dir/spool
SlurmctldPidFile=$dir/slurmctld.pid
SlurmdPidFile=$dir/slurmd.pid
SlurmctldLogFile=$dir/slurmctld.log
SlurmdLogFile=$dir/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
ReturnToService=2
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
SchedulerParameters=batch_sched_delay=0,sched_min_interval=0
CommunicationParameters=NoInAddrAny,NoCtldInAddrAny
MailProg=/bin/true
NodeName=$host CPUs=$(nproc) State=UNKNOWN
PartitionName=farm Nodes=$host Default=YES MaxTime=INFINITE State=UP
EOF
export SLURM_CONF="$dir/slurm.conf"
/usr/sbin/slurmctld -f "$SLURM_CONF"
/usr/sbin/slurmd -f "$SLURM_CONF"
for _ in $(seq 300); do
    [ "$(sinfo -h -o %T 2>/dev/null)" = idle ] && break
    sleep 0.1
done
if [ "$(sinfo -h -o %T 2>/dev/null)" != idle ]; then
    echo "the one-node cluster did not come up:" >&2
    tail -n 20 "$dir/slurmctld.log" "$dir/slurmd.log" >&2
    exit 1
fi

fail() {
    echo "$1" >&2
    exit 1
}

cd "$dir/work"
# The request reaches the job scripts as data: the picture it starts from
# has a name that a shell would run, and is named relative to this folder.
# shellcheck disable=SC2016 # the name holds a command on purpose
hostile='a {1} $(touch PWNED); "q" '"'"'r'"'"'.png'
set -- --kind julia --width 97 --height 203 --iterations 120 --view -1.4 1.3 -1.2 1.1
"$render" "$@" --out "$hostile" >/dev/null
"$render" --from "$hostile" --out whole.png >/dev/null

"$farm" --slurm --bands 7 --sbatch-options "--partition=farm --time=10" \
    --from "$hostile" --out poster.png
cmp whole.png poster.png || fail "the poster through --slurm is not the local render"
[ ! -e PWNED ] || fail "a value of the request was run as a command"

# A short film, as numbered pictures and as a lossless video: every frame
# and the video are those of one local run.
film=(--kind julia --size 48 --iterations 80 --zoom-to -0.3 0.1 -0.2 0.2 --frames 5)
"$render" "${film[@]}" --out 'local-%02d.png' >/dev/null
"$render" "${film[@]}" --out local.mkv >/dev/null
"$farm" --slurm "${film[@]}" --out 'zoom %% {1}-%02d.png'
for frame in 00 01 02 03 04; do
    cmp "local-$frame.png" "zoom % {1}-$frame.png" || fail "frame $frame through --slurm is not the local one"
done
# (A video needs fractal-render's --frames-from, which the other test checks
# the farm for.)
if "$render" --help | grep -q -e --frames-from; then
    "$farm" --slurm "${film[@]}" --out film.mkv
    cmp local.mkv film.mkv || fail "the video through --slurm is not the local one"
fi

# --no-wait returns at once with the jobs' ids and the command that
# finishes; once they have ended, that command keeps every band.
"$farm" --slurm --no-wait --bands 5 --work bands --from "$hostile" --out later.png >no-wait.out
grep -q '^job array: [0-9]*$' no-wait.out || fail "no array job id: $(cat no-wait.out)"
ids="$(sed -n 's/^\(job array\|last job\): //p' no-wait.out | paste -sd,)"
while [ -n "$(squeue -h -o %i -j "$ids" 2>/dev/null)" ]; do
    sleep 0.2
done
cmp whole.png later.png || fail "the join job of --no-wait did not write the poster"
finish="$(tail -n 1 no-wait.out)"
eval "$finish" 2>finish.err || fail "the finishing command failed: $(cat finish.err)"
grep -q '(5 kept from an earlier run, 0 rendered)$' finish.err ||
    fail "the finishing command did not keep the array's bands: $(cat finish.err)"

# A farm stopped by a signal cancels its jobs and ends as that signal.
"$farm" --slurm --bands 3 --size 20000 --iterations 50 --out slow.png 2>/dev/null &
farm_pid=$!
for _ in $(seq 100); do
    [ -n "$(squeue -h -o %i -t running 2>/dev/null)" ] && break
    sleep 0.1
done
kill -TERM "$farm_pid"
status=0
wait "$farm_pid" || status=$?
[ "$status" -eq 143 ] || fail "a farm stopped by SIGTERM ended with status $status"
[ -z "$(squeue -h -o %i 2>/dev/null)" ] || fail "the stopped farm's jobs still run: $(squeue)"
[ ! -e slow.png ] || fail "a stopped farm wrote its poster"

echo "fractal-farm --slurm: the poster and the film are the local render, byte for byte"
