# SPDX-License-Identifier: GPL-3.0-or-later
# `cpack` in a build tree turns the install rules into
# fractal_<version>_amd64.deb; scripts/package runs it on a Release build.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME fractal)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Fractal viewer developers <fractal@example.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "escape-time fractal viewer in exact 80-bit arithmetic")
set(CPACK_PACKAGE_DESCRIPTION "A desktop viewer for the Mandelbrot set, Julia sets and the cubic
map z <- (5z - 2z^3)/3, with fractal-render, its command-line companion for scripts and batch
work. Every coordinate and iterate is an x87 80-bit extended value computed step by step, so a
picture is the same bit for bit on every run.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends comes from the libraries the programs link (dpkg-shlibdeps).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

include(CPack)
