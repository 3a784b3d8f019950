#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# render_farm_test.sh FRACTAL_RENDER RENDER_FARM: runs scripts/render-farm for
# real, with GNU parallel's workers on this machine, both as local jobs and
# through its --sshlogin machinery with this machine (":") as the host, and
# requires every joined picture to be the whole render byte for byte.
set -eu
render="$1"
farm="$2"
if ! command -v parallel >/dev/null; then
    echo "GNU parallel is missing: scripts/setup.sh installs the Debian package parallel" >&2
    exit 1
fi
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT

# Not square, more bands than one render's row block, a view given by hand.
set -- --kind julia --width 123 --height 301 --iterations 150 --view -1.4 1.3 -1.2 1.1
for ending in png ppm jpg; do
    "$render" "$@" --out "$dir/whole.$ending" >/dev/null
    FRACTAL_RENDER="$render" "$farm" --bands 9 "$@" --out "$dir/farm.$ending"
    cmp "$dir/whole.$ending" "$dir/farm.$ending"
done
FRACTAL_RENDER="$render" FRACTAL_RENDER_REMOTE="$render" \
    "$farm" --bands 4 --hosts 2/: "$@" --out "$dir/hosts.png" 2>/dev/null
cmp "$dir/whole.png" "$dir/hosts.png"

# A bad option is fractal-render's refusal, before any job starts.
if FRACTAL_RENDER="$render" "$farm" --bands 3 --iterations x --out "$dir/bad.png" 2>/dev/null; then
    echo "a bad option was not refused" >&2
    exit 1
fi
test ! -e "$dir/bad.png"
echo "render-farm: every joined picture is the whole render"
