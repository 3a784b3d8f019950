#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a test program as an ordinary user. Run as root, file permissions
# stop nothing, so the cases about read-only files and directories without
# access would be skipped; this runs them as "nobody" instead. As any other
# user it simply runs the program. Exits 77 (skipped) when "nobody" cannot
# reach the program, for instance in a checkout under /root, and when root
# has no setpriv (util-linux) to become "nobody" with: run as root, the
# cases would pass without testing anything.
if [ "$(id -u)" -eq 0 ]; then
    if ! command -v setpriv >/dev/null 2>&1; then
        echo "skipped: no setpriv (util-linux) to run $1 as user nobody"
        exit 77
    fi
    as_nobody="setpriv --reuid=nobody --regid=nogroup --clear-groups"
    if ! $as_nobody test -x "$1"; then
        echo "skipped: user nobody cannot run $1"
        exit 77
    fi
    exec $as_nobody env HOME=/tmp XDG_RUNTIME_DIR= "$@"
fi
exec "$@"
