#!/usr/bin/env bash
# glyphane-batch's shares as a Slurm job array on a one-machine cluster started
# here from Debian's packages: munged, slurmctld and slurmd on this machine, with
# no control groups. The array's four tasks must leave the files of one local run,
# byte for byte, and the task whose share holds a missing image must fail.
#
# Usage: slurm_job_array.sh GLYPHANE_BATCH
# Exit status: 0 passed, 77 skipped (not root), anything else failed.
set -euo pipefail

program=$1
shares=4

fail() { echo "ÉCHEC : $*" >&2; exit 1; }

if [ "$(id -u)" -ne 0 ]; then
    echo "skipped: slurmd runs its jobs as their user only when started as root" >&2
    exit 77
fi
for tool in munged munge slurmctld slurmd sbatch scontrol sinfo setpriv ss; do
    command -v "$tool" >/dev/null || fail "$tool is missing: make deps installs slurm-wlm and munge"
done

work=$(mktemp -d "${TMPDIR:-/tmp}/glyphane-slurm.XXXXXX")
daemons=()
stop_everything() {
    local pid
    for pid in "${daemons[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    for pid in "${daemons[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap stop_everything EXIT
trap 'exit 1' INT TERM HUP

# Polls `command` until it succeeds, for at most `seconds`: the daemons and the
# jobs are waited for in the states they report, never for a fixed time.
wait_for() {
    local seconds=$1 what=$2
    shift 2
    local deadline=$((SECONDS + seconds))
    until "$@" >/dev/null 2>&1; do
        [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep 0.2
    done
}

# Little-endian 16- and 32-bit numbers, as bytes.
le16() { printf "$(printf '\\%03o\\%03o' $(($1 & 255)) $(($1 >> 8 & 255)))"; }
le32() { le16 $(($1 & 65535)); le16 $(($1 >> 16 & 65535)); }

# A 24-bit BMP of width × height pixels of noise: its two headers, then its rows.
write_bmp() {
    local path=$1 width=$2 height=$3
    local pixel_bytes=$((((width * 3 + 3) / 4 * 4) * height))
    {
        printf BM; le32 $((54 + pixel_bytes)); le32 0; le32 54
        le32 40; le32 "$width"; le32 "$height"; le16 1; le16 24; le32 0; le32 "$pixel_bytes"
        le32 2835; le32 2835; le32 0; le32 0
        head -c "$pixel_bytes" /dev/urandom
    } >"$path"
}

# The list of the images in `folder`. It holds the same image three times, an image that is another pair's
# output, an output read before it is written, and missing files.
make_list() {
    local folder=$1 i
    {
        echo "$folder/p0.bmp Un"
        echo "$folder/p0.bmp_txt.png Deux"
        echo "$folder/p1.bmp_txt.png Avant"
        echo "$folder/p1.bmp Après"
        for i in 2 3 4 5 6 7; do echo "$folder/p$i.bmp Tour un"; done
        echo "$folder/manquante.bmp Absente"
        echo "$folder/p0.bmp Trois"
        for i in 2 3 4 5 6 7; do echo "$folder/p$i.bmp Tour deux"; done
        echo "$folder/p0.bmp Quatre"
    } >"$folder/list.txt"
}

free_port() {
    local port
    while :; do
        port=$((20000 + RANDOM % 40000))
        ss -Htan "sport = :$port" | grep -q . || { echo "$port"; return; }
    done
}

start_munge() {
    mkdir -m 700 "$work/munge"
    dd if=/dev/urandom of="$work/munge/munge.key" bs=1024 count=1 status=none
    chmod 400 "$work/munge/munge.key"
    # --force: munged refuses a socket in a folder that not every user can
    # reach, and this one is private to the test.
    setpriv --pdeathsig KILL munged --foreground --force --socket="$work/munge/socket" \
        --key-file="$work/munge/munge.key" --pid-file="$work/munge/munged.pid" \
        --seed-file="$work/munge/seed" --log-file="$work/munge/munged.log" >"$work/munge/out" 2>&1 &
    daemons+=($!)
    wait_for 30 munged munge --socket="$work/munge/socket" --no-input \
        || fail "munged did not start: $(cat "$work/munge/out")"
}

write_slurm_conf() {
    local node
    node=$(hostname -s)
    mkdir -p "$work/slurm/state" "$work/slurm/spool"
    cat >"$work/slurm/slurm.conf" <<CONF
ClusterName=glyphane
SlurmctldHost=$node(127.0.0.1)
SlurmctldPort=$(free_port)
SlurmdPort=$(free_port)
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$work/munge/socket
StateSaveLocation=$work/slurm/state
SlurmdSpoolDir=$work/slurm/spool
SlurmctldPidFile=$work/slurm/slurmctld.pid
SlurmdPidFile=$work/slurm/slurmd.pid
SlurmctldLogFile=$work/slurm/slurmctld.log
SlurmdLogFile=$work/slurm/slurmd.log
# No control groups: processes are tracked by their parents, tasks are not bound.
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
MpiDefault=none
SchedulerType=sched/builtin
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
ReturnToService=2
NodeName=$node NodeAddr=127.0.0.1 CPUs=$(nproc) State=UNKNOWN
PartitionName=glyphane Nodes=$node Default=YES MaxTime=INFINITE State=UP
CONF
}

node_idle() { [ "$(sinfo --noheader --nodes="$(hostname -s)" --format=%t)" = idle ]; }

# A port found free may be taken before the daemon binds it: the controller then
# ends at once, and the cluster is started again on other ports.
start_slurm() {
    local attempt
    export SLURM_CONF=$work/slurm/slurm.conf
    for attempt in 1 2 3; do
        write_slurm_conf
        setpriv --pdeathsig KILL slurmctld -D -c -f "$SLURM_CONF" >"$work/slurm/slurmctld.out" 2>&1 &
        local controller=$!
        daemons+=($controller)
        setpriv --pdeathsig KILL slurmd -D -f "$SLURM_CONF" >"$work/slurm/slurmd.out" 2>&1 &
        local node=$!
        daemons+=($node)
        local deadline=$((SECONDS + 60))
        while kill -0 "$controller" 2>/dev/null && kill -0 "$node" 2>/dev/null && [ "$SECONDS" -lt "$deadline" ]; do
            node_idle && return
            sleep 0.2
        done
        kill "$controller" "$node" 2>/dev/null || true
        wait "$controller" "$node" 2>/dev/null || true
    done
    fail "the Slurm cluster did not start:
$(cat "$work/slurm/slurmctld.out" "$work/slurm/slurmd.out")"
}

# Each task: its share of the list, one job at a time as a small node would run it.
# The count of shares is the script's own, not SLURM_ARRAY_TASK_COUNT: a share run
# again alone (--array=3) is an array of one.
cat >"$work/job.sh" <<'JOB'
#!/bin/bash
exec "$1" -j 1 --shard "$SLURM_ARRAY_TASK_ID/$3" "$2"
JOB
chmod +x "$work/job.sh"

mkdir "$work/local"
for i in 0 1 2 3 4 5 6 7; do
    write_bmp "$work/local/p$i.bmp" $((80 + i)) 30
done
cp -r "$work/local" "$work/cluster"
make_list "$work/local"
make_list "$work/cluster"
local_status=0
"$program" -j 2 "$work/local/list.txt" >"$work/local.out" 2>"$work/local.err" || local_status=$?
[ "$local_status" -eq 1 ] || fail "the local run exited with $local_status, not 1: $(cat "$work/local.err")"

start_munge
start_slurm
submitted=$(sbatch --parsable --array=1-$shares --output="$work/task-%a.out" --error="$work/task-%a.err" \
    "$work/job.sh" "$program" "$work/cluster/list.txt" "$shares")
job=${submitted%%;*}

job_over() {
    local states
    states=$(scontrol show job --oneliner "$job" | grep -o 'JobState=[A-Z_]*' | sort -u)
    [ -n "$states" ] && ! grep -qE 'PENDING|RUNNING|CONFIGURING|COMPLETING' <<<"$states"
}
wait_for 90 "the job array" job_over || fail "the job array did not end: $(scontrol show job "$job")"

# Each task's exit status, as the controller keeps it for a while after the end.
declare -A exit_code
while read -r line; do
    task=$(grep -o 'ArrayTaskId=[0-9]*' <<<"$line" | cut -d= -f2)
    exit_code[$task]=$(grep -o ' ExitCode=[0-9:]*' <<<"$line" | cut -d= -f2)
done < <(scontrol show job --oneliner "$job")
[ "${#exit_code[@]}" -eq "$shares" ] || fail "expected $shares tasks, got: ${!exit_code[*]}"

# Each task that met an image it could not read says so in its exit status, and
# names the pair by its number in the list: together they name what the local run did.
missing_task=
for task in $(seq 1 $shares); do
    if [ -s "$work/task-$task.err" ]; then
        [ "${exit_code[$task]}" = 1:0 ] \
            || fail "task $task reported failures but exited with ${exit_code[$task]}: $(cat "$work/task-$task.err")"
    else
        [ "${exit_code[$task]}" = 0:0 ] || fail "task $task exited with ${exit_code[$task]}"
    fi
    if grep -qx "paire 11 : image illisible (introuvable) : « $work/cluster/manquante.bmp »" "$work/task-$task.err"; then
        missing_task=$task
        "$program" --dry-run --shard "$task/$shares" "$work/cluster/list.txt" | grep -q manquante \
            || fail "--dry-run --shard $task/$shares does not show the missing image"
    fi
done
[ -n "$missing_task" ] || fail "no task named pair 11, the missing image"
sed "s|$work/local/|$work/cluster/|" "$work/local.err" | sort >"$work/local.failures"
cat "$work"/task-*.err | sort >"$work/cluster.failures"
cmp -s "$work/local.failures" "$work/cluster.failures" \
    || fail "the tasks' failures differ from the local run's: $(diff "$work/local.failures" "$work/cluster.failures")"

(cd "$work/local" && ls -- *_txt.png) >"$work/local.files"
(cd "$work/cluster" && ls -- *_txt.png) >"$work/cluster.files"
cmp -s "$work/local.files" "$work/cluster.files" \
    || fail "different outputs: $(diff "$work/local.files" "$work/cluster.files")"
[ "$(wc -l <"$work/local.files")" -eq 9 ] || fail "expected 9 outputs, got $(cat "$work/local.files")"
while read -r output; do
    cmp -s "$work/local/$output" "$work/cluster/$output" || fail "$output differs from the local run's"
done <"$work/local.files"
echo "passed: $shares tasks, task $missing_task failed with the missing image, 9 outputs equal to the local run's"
