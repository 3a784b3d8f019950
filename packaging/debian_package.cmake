# SPDX-License-Identifier: GPL-3.0-or-later
# `cpack` in a build tree turns the install rules into
# fractal_<version>-<revision>_amd64.deb; scripts/package runs it on a
# Release build.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME fractal)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Fractal viewer developers <fractal@example.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "escape-time fractal viewer in exact 80-bit arithmetic")
# Lines under 80 columns, as dpkg and apt show them.
set(CPACK_PACKAGE_DESCRIPTION "A desktop viewer for the Mandelbrot set, Julia sets and the cubic map
z <- (5z - 2z^3)/3, with fractal-render, its command-line companion for
scripts and batch work. Every coordinate and iterate is an x87 80-bit
extended value computed step by step, so a picture is the same bit for bit
on every run.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

# The revision is the one of the newest entry in packaging/debian/changelog.
set(CPACK_DEBIAN_PACKAGE_RELEASE ${FRACTAL_DEBIAN_REVISION})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends comes from the libraries the programs link (dpkg-shlibdeps), and
# the face the window's layout is measured for: with another one, texts such
# as "Время выполнения в миллисекундах" no longer fit their places. Wayland
# desktops run the viewer natively with Qt's Wayland plugin, X11 ones (and
# XWayland) without it.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS fonts-liberation2)
# fractal-farm runs its jobs through GNU parallel, or through Slurm's
# commands on a cluster.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland, parallel")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS slurm-client)

# As dh_strip does: CPack strips the programs, this also drops the
# compiler's version notes (.comment, .note), which nothing reads.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/strip_notes.cmake)
set(CPACK_FRACTAL_OBJCOPY ${CMAKE_OBJCOPY})

include(CPack)
