# SPDX-License-Identifier: GPL-3.0-or-later
# Shared set-up for the scripts in this folder: installs the Debian packages
# they need when they are missing, then configures and builds one of the
# presets in CMakePresets.json. Sourced, not run.

set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# How many jobs the scripts run at once (compilers, tests, checks):
# CMAKE_BUILD_PARALLEL_LEVEL when it is set, as for cmake --build itself,
# otherwise one for each processor. CMAKE_BUILD_PARALLEL_LEVEL=4 scripts/test
# leaves the rest of a shared machine free.
JOBS="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"

# libavcodec-dev, libavformat-dev, libswscale-dev: fractal-render's films
# as video files, encoded and muxed through FFmpeg's libraries (the
# reference implementation of H.264, VP9 and FFV1 encoding on Debian; no
# separate ffmpeg program is started). pkgconf: pkg-config, through which
# CMake finds those libraries (their -dev packages do not bring it).
#
# libxcb1-dev: the X11 event that tells the viewer another program has
# destroyed its window (the header only; Qt's X11 platform does the rest).
#
# libpng-dev: fractal-render's PNG files. libpng rather than libspng: it is
# the reference library, which Qt already brings onto every system that
# runs the viewer, it writes and reads a row at a time (posters never held
# whole) and has the limits a reader of untrusted files needs.
#
# zlib1g-dev: the PNG reader inflates the few compressed texts it keeps
# itself, within a budget, instead of letting libpng inflate them all.
BUILD_PACKAGES=(
    g++ cmake ninja-build
    qt6-base-dev libxcb1-dev libjpeg-dev libpng-dev zlib1g-dev libcli11-dev
    libavcodec-dev libavformat-dev libswscale-dev libavutil-dev pkgconf
    fonts-liberation2 fonts-dejavu-core
    librsvg2-bin
)

# libbenchmark-dev: Google Benchmark, for the builds with benchmarks (bench/;
# the release and bench presets). libgtest-dev: GoogleTest, for the builds
# with tests (release, asan). The two programs alone (scripts/run,
# scripts/package) need neither.
BENCH_PACKAGES=(
    libbenchmark-dev
)
TEST_BUILD_PACKAGES=(
    libgtest-dev "${BENCH_PACKAGES[@]}"
)

# dpkg-dev: dpkg-shlibdeps, which works out the Debian package's
# dependencies, and dpkg-buildflags, which gives the hardening flags every
# build takes when it is there; file, with which CPack finds the binaries to
# give it.
PACKAGE_PACKAGES=(
    dpkg-dev file
)

# libjpeg-turbo-progs: cjpeg, the library's own encoder, which the JPEG
# tests compare the viewer's files with. groff-base and mandoc check the man
# pages (mandoc's lint is the stricter); desktop-file-utils the launcher,
# appstream the software-centre entry, lintian the Debian package, as a
# distribution checks them. parallel: GNU parallel, which fractal-farm
# runs the bands on, tested with local workers; rsync, with which it moves
# the bands to and from other hosts, tested with a stand-in for ssh.
# slurmctld, slurmd, slurm-client and munge: a one-node Slurm cluster that
# the farm's test starts for its own length; iproute2: ss, with which that
# test picks ports nothing listens on (a minimal Debian system lacks it).
# locales: the window tests run under a Russian (comma) and an English (full
# stop) locale.
TEST_PACKAGES=(
    xvfb xdotool x11-apps libjpeg-turbo-progs parallel rsync
    slurmctld slurmd slurm-client munge iproute2 locales
    desktop-file-utils appstream groff-base mandoc lintian "${PACKAGE_PACKAGES[@]}"
)

# libFuzzer comes with clang's runtime libraries; llvm brings the symbolizer
# that turns sanitizer stack traces into file and line; the JPEG target needs
# the JPEG library, the picture reader's target the PNG library and zlib.
FUZZ_PACKAGES=(
    cmake ninja-build clang libclang-rt-14-dev llvm libjpeg-dev libpng-dev zlib1g-dev
)

# clang-tidy and clang-format of the same release as the fuzzing clang.
CHECK_PACKAGES=(
    clang-tidy clang-format
)

as_root() {
    if [ "$(id -u)" -eq 0 ]; then
        "$@"
    else
        sudo "$@"
    fi
}

ensure_packages() {
    local missing=()
    local pkg
    for pkg in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$pkg")
        fi
    done
    if [ "${#missing[@]}" -gt 0 ]; then
        echo "Installing missing packages: ${missing[*]}"
        as_root apt-get update -qq
        as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
    fi
}

# The window tests run under a comma and under a full stop as the decimal
# separator (tests/ui/CMakeLists.txt). Debian's locales package generates a
# locale only once /etc/locale.gen names it.
TEST_LOCALES=(ru_RU.UTF-8 en_US.UTF-8)

# ensure_locales NAME...: generates those of the locales (ru_RU.UTF-8, ...)
# that are not installed yet; installed ones are left alone.
ensure_locales() {
    local missing=()
    local name
    for name in "$@"; do
        # locale -a lists ru_RU.UTF-8 as ru_RU.utf8.
        if ! locale -a 2>/dev/null | grep -qx "${name%%.*}.utf8"; then
            missing+=("$name")
        fi
    done
    if [ "${#missing[@]}" -eq 0 ]; then
        return
    fi
    echo "Generating missing locales: ${missing[*]}"
    for name in "${missing[@]}"; do
        if ! grep -qx "$name UTF-8" /etc/locale.gen 2>/dev/null; then
            echo "$name UTF-8" | as_root tee -a /etc/locale.gen >/dev/null
        fi
    done
    as_root locale-gen
}

# build_preset PRESET [cmake options...]: configures and builds one of the
# presets in CMakePresets.json, in build/PRESET.
build_preset() {
    local preset="$1"
    shift
    (
        cd "$ROOT"
        cmake --preset "$preset" "$@"
        cmake --build --preset "$preset" --parallel "$JOBS"
    )
}
