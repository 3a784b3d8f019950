#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# fractal_farm_test.sh FRACTAL_RENDER FRACTAL_FARM: runs fractal-farm for
# real through GNU parallel, as local jobs and through its --sshlogin
# machinery with this machine (":") as the host, and requires every joined
# picture to be the whole render byte for byte: with relative paths, with
# option values that a shell or GNU parallel would take for commands, after
# an interruption (--work keeps the finished bands), and with the farm
# finding fractal-render beside itself. Bad command lines are refused before
# any job, and a stopped farm leaves no process behind.
set -eu
render="$(realpath "$1")"
farm="$(realpath "$2")"
if ! command -v parallel >/dev/null; then
    echo "GNU parallel is missing: scripts/setup.sh installs the Debian package parallel" >&2
    exit 1
fi
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
cd "$dir"

fail() {
    echo "$1" >&2
    exit 1
}

# The farm and fractal-render side by side, as in the build tree and in
# /usr/bin, with no fractal-render on PATH.
mkdir bin alone
cp "$farm" bin/fractal-farm
ln -s "$render" bin/fractal-render
cp "$farm" alone/fractal-farm
farm="$dir/bin/fractal-farm"
export PATH="/usr/bin:/bin"
unset FRACTAL_RENDER FRACTAL_RENDER_REMOTE

# Not square, more bands than one render's row block, a view given by hand.
set -- --kind julia --width 123 --height 301 --iterations 150 --view -1.4 1.3 -1.2 1.1
for ending in png ppm jpg; do
    "$render" "$@" --out "whole.$ending" >/dev/null
    "$farm" --bands 9 "$@" -o "farm.$ending" 2>farm.err || fail "the farm failed: $(cat farm.err)"
    cmp "whole.$ending" "farm.$ending" || fail "the farmed .$ending is not the whole render"
done

# Another host, as GNU parallel reaches it: a stand-in for ssh runs the
# command in a home of its own with none of this environment, so the
# request must travel with the job, and the bands with rsync.
mkdir remote-home
cat >fake-ssh <<EOF
#!/bin/bash
while [ "\$1" != remote ]; do shift; done
shift
[ "\$1" != -- ] || shift
cd "$dir/remote-home" || exit 1
exec env -i SHELL=/bin/bash HOME="$dir/remote-home" PATH=/usr/bin:/bin bash -c "\$*"
EOF
chmod +x fake-ssh
export PARALLEL_SSH="$dir/fake-ssh" FRACTAL_RENDER_REMOTE="$render"

# Names that GNU parallel would expand (Perl, positions, sequence numbers)
# and that a shell would run or split, given relative to the current folder
# on every route; TMPDIR holds a replacement string too.
mkdir 'tmp {#}'
for from in 'x{=system("touch PWNED")=}.png' "a{1}{} 'q' \"d\" \$(touch PWNED); e.png"; do
    "$render" "$@" --out "$from" >/dev/null
    for route in "" "--hosts 2/:" "--hosts 2/remote"; do
        # shellcheck disable=SC2086 # the route is two words or none
        TMPDIR="$dir/tmp {#}" "$farm" --bands 4 $route --from "$from" --out "out $from" 2>farm.err ||
            fail "the farm failed with --from '$from' ${route:-locally}: $(cat farm.err)"
        cmp whole.png "out $from" || fail "--from '$from' ${route:-locally} is not the render"
        rm "out $from"
    done
done
[ ! -e PWNED ] || fail "a value of the request was run as a command"
[ -z "$(ls -A 'tmp {#}')" ] || fail "the farms left files in TMPDIR: $(ls -A 'tmp {#}')"

# On another host too, a run again with --work sends the finished bands
# along, and they are kept.
"$farm" --bands 3 --hosts 2/remote --work remote-work "$@" --out remote.png 2>/dev/null
"$farm" --bands 3 --hosts 2/remote --work remote-work "$@" --out remote.png 2>farm.err
grep -q '(3 kept from an earlier run, 0 rendered)$' farm.err || fail "not kept on the host: $(cat farm.err)"
cmp whole.png remote.png || fail "the picture from the other host is not the render"
[ -z "$(ls -A remote-home/.parallel/tmp 2>/dev/null)" ] || fail "the jobs left files on the host"

# A short film as numbered pictures, on both routes and again (every frame
# kept), and as a lossless video: the frames and the video of one local run.
film=(--kind julia --size 48 --iterations 80 --zoom-to -0.3 0.1 -0.2 0.2 --frames 5)
"$render" "${film[@]}" --out 'local-%02d.png' >/dev/null
"$render" "${film[@]}" --out local.mkv >/dev/null
for route in "" "--hosts 2/:,2/remote" ""; do
    # shellcheck disable=SC2086 # the route is two words or none
    "$farm" "${film[@]}" $route --out 'zoom %% {1}-%02d.png' 2>farm.err ||
        fail "the film failed ${route:-locally}: $(cat farm.err)"
    for frame in 00 01 02 03 04; do
        cmp "local-$frame.png" "zoom % {1}-$frame.png" || fail "frame $frame ${route:-locally} is not the render's"
    done
done
grep -qx 'fractal-farm: 5 frames written as zoom %% {1}-%02d.png (5 kept from an earlier run, 0 rendered)' farm.err ||
    fail "the film run again says: $(cat farm.err)"
# A video is made of the frames by fractal-render's --frames-from; without
# it the farm refuses a video before any frame.
if "$render" --help | grep -q -e --frames-from; then
    "$farm" "${film[@]}" --out film.mkv 2>farm.err || fail "the video failed: $(cat farm.err)"
    cmp local.mkv film.mkv || fail "the farmed video is not the render's"
else
    code=0
    "$farm" "${film[@]}" --work video-work --out film.mkv 2>farm.err || code=$?
    if [ "$code" -ne 2 ] || [ -e video-work ] || [ -e film.mkv ] ||
        ! grep -q '^fractal-farm: this fractal-render cannot encode frames rendered apart' farm.err; then
        fail "a video without --frames-from: status $code: $(cat farm.err)"
    fi
fi

# Which fractal-render runs: FRACTAL_RENDER, else the one beside the farm,
# else the one on PATH, else none, said in one line.
mkdir on-path
ln -s "$render" on-path/fractal-render
while IFS='|' read -r program path variable status message; do
    code=0
    env PATH="$path" ${variable:+"FRACTAL_RENDER=$variable"} \
        "$program" --bands 2 --size 10 --out which.png >/dev/null 2>which.err || code=$?
    [ "$code" -eq "$status" ] || fail "$program with PATH=$path: status $code: $(cat which.err)"
    [ -z "$message" ] || [ "$(cat which.err)" = "$message" ] ||
        fail "$program with PATH=$path: $(cat which.err)"
    rm -f which.png
done <<EOF
$farm|/usr/bin:/bin||0|
$dir/alone/fractal-farm|$dir/on-path:/usr/bin:/bin||0|
$dir/alone/fractal-farm|/usr/bin:/bin|$dir/on-path/fractal-render|0|
$dir/alone/fractal-farm|/usr/bin:/bin||2|fractal-farm: fractal-render is neither beside fractal-farm nor on PATH: install it, or name it with FRACTAL_RENDER=/path/to/fractal-render
$farm|/usr/bin:/bin|$dir/none|2|fractal-farm: FRACTAL_RENDER=$dir/none is not a program that can be run
EOF

# Bad command lines: one line, the status, and no job, file or folder.
# (The farm looks for sbatch before it runs any other program.)
mkdir no-slurm
before="$(ls -A)"
while IFS='|' read -r path status message args; do
    code=0
    # shellcheck disable=SC2086 # the arguments are words
    env PATH="$path" "$farm" $args --work bad-work >"$dir/tmp {#}/out" 2>"$dir/tmp {#}/err" ||
        code=$?
    errors="$(cat "$dir/tmp {#}/err")"
    [ "$code" -eq "$status" ] || fail "$args: status $code, not $status: $errors"
    [ "$errors" = "$message" ] || fail "$args: $errors"
    [ ! -s "$dir/tmp {#}/out" ] || fail "$args: printed $(cat "$dir/tmp {#}/out")"
    [ "$(ls -A)" = "$before" ] || fail "$args: made $(ls -A)"
done <<EOF
/usr/bin:/bin|2|fractal-farm: --bands: '0' is not a whole number of 1 or more|--bands 0 --out bad.png
/usr/bin:/bin|2|fractal-farm: --bands: 'abc' is not a whole number of 1 or more|--bands abc --out bad.png
/usr/bin:/bin|2|fractal-render: --bands: give 1 to 20 bands for a picture 20 rows high|--bands 21 --size 20 --out bad.png
/usr/bin:/bin|2|fractal-farm: give --bands N for a picture, or --zoom-to and --frames for a film (see --help)|--out bad.png
/usr/bin:/bin|2|fractal-farm: give --out FILE for the joined picture|--bands 2
/usr/bin:/bin|2|fractal-farm: --jobs: '0' is not a whole number of 1 or more|--bands 2 --jobs 0 --out bad.png
/usr/bin:/bin|2|fractal-farm: --bands cannot be given with a film: the farm renders a frame a job|--bands 2 --zoom-to -1 1 -1 1 --frames 3 --out bad.png
/usr/bin:/bin|2|fractal-farm: --frame cannot be given: the farm plans the film's frames and encodes them itself|--zoom-to -1 1 -1 1 --frames 3 --frame 0 -1 1 -1 1 --out bad-%d.png
/usr/bin:/bin|2|fractal-farm: --rows cannot be given: the farm cuts the picture into bands and keeps them itself|--bands 2 --rows 0 5 --out bad.png
/usr/bin:/bin|2|fractal-farm: --hosts and --slurm cannot be given together: choose one route|--bands 2 --hosts : --slurm --out bad.png
/usr/bin:/bin|2|fractal-farm: --sbatch-options needs --slurm|--bands 2 --sbatch-options -p --out bad.png
$dir/no-slurm|2|fractal-farm: --slurm: sbatch is not on PATH: run on a host of the cluster (Debian package slurm-client)|--bands 2 --slurm --out bad.png
/usr/bin:/bin|2|fractal-render: --iterations: 'x' is not a valid integer value|--bands 2 --iterations x --out bad.png
/usr/bin:/bin|2|fractal-render: --out: cannot write 'bad.gif': the file name must end in .ppm, .png or .jpg|--bands 2 --out bad.gif
/usr/bin:/bin|2|fractal-render: --out: cannot write 'bad.jpg': a JPEG picture is at most 65500 pixels wide and 65500 high, and this one is 70000 x 3 (a .ppm file has no such limit)|--bands 2 --width 70000 --height 3 --out bad.jpg
/usr/bin:/bin|1|fractal-render: Cannot create file bad/x.png: No such file or directory|--bands 2 --out bad/x.png
EOF

# The processes, but this shell, that work in this test's folder or name
# it: GNU parallel and the jobs work in the work folder, and the jobs run
# the fractal-render of bin/.
left_behind() {
    local process args
    for process in /proc/[0-9]*; do
        [ "${process#/proc/}" != "$$" ] || continue
        # (A process may end on the way.)
        args="$({ tr '\0' ' ' <"$process/cmdline"; } 2>/dev/null)" || continue
        case "$(readlink "$process/cwd" 2>/dev/null)" in
            "$dir" | "$dir"/*) echo "$args" ;;
            *) grep -F "$dir" <<<"$args" || true ;;
        esac
    done
}

# Interrupted with one job at a time once a band is finished, the farm
# stops with the signal's status and leaves no process of its session; run
# again, it keeps the finished bands untouched and renders the rest.
set -- --kind julia --size 1000 --iterations 2000
"$render" "$@" --out slow-whole.png >/dev/null
# (A job started with & in a script ignores SIGINT, and a shell cannot
# trap a signal it was started ignoring: env gives the farm SIGINT's
# default back, as a terminal's Ctrl-C finds it.)
for signal in TERM HUP INT; do
    rm -rf resume
    env --default-signal=INT "$farm" --bands 4 --jobs 1 --work resume "$@" --out slow.png 2>/dev/null &
    farm_pid=$!
    until ls resume/band-*.png >/dev/null 2>&1; do
        kill -0 "$farm_pid" 2>/dev/null || fail "the farm ended before it was stopped"
        sleep 0.05
    done
    kill -s "$signal" "$farm_pid"
    code=0
    # (The braces keep the shell's own note of the signal off the output.)
    { wait "$farm_pid"; } 2>/dev/null || code=$?
    [ "$code" -eq $((128 + $(kill -l "$signal"))) ] || fail "stopped by SIG$signal: status $code"
    left="$(cd / && left_behind)"
    [ -z "$left" ] || fail "a farm stopped by SIG$signal left these behind: $left"
    [ ! -e slow.png ] || fail "a stopped farm wrote its picture"
    finished="$(stat -c '%n %i %y' resume/band-*.png)"
    "$farm" --bands 4 --work resume "$@" --out slow.png 2>again.err
    mapfile -t names < <(cut -d ' ' -f 1 <<<"$finished")
    [ "$(stat -c '%n %i %y' "${names[@]}")" = "$finished" ] ||
        fail "the run again touched the finished bands"
    kept="$(wc -l <<<"$finished")"
    grep -qx "fractal-farm: 4 bands joined into slow.png ($kept kept from an earlier run, $((4 - kept)) rendered)" again.err ||
        fail "the run again says: $(cat again.err)"
    cmp slow-whole.png slow.png || fail "the resumed picture is not the whole render"
    rm slow.png
done

echo "fractal-farm: every joined picture is the whole render"
