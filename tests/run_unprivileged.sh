#!/bin/sh
# Runs a test program as an ordinary user. Run as root, file permissions
# stop nothing, so the cases about read-only files and directories without
# access would be skipped; this runs them as "nobody" instead. As any other
# user it simply runs the program.
if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null 2>&1; then
    exec setpriv --reuid=nobody --regid=nogroup --clear-groups \
        env HOME=/tmp XDG_RUNTIME_DIR= "$@"
fi
exec "$@"
