# SPDX-License-Identifier: GPL-3.0-or-later
# Debian's hardening flags, as dpkg-buildflags gives them with every
# hardening feature on: _FORTIFY_SOURCE, the strong stack protector, format
# checks, and relocations made read-only and bound at start (relro, bindnow).
# Only these are taken, as the difference between the flags with hardening
# on and with it off: the build type keeps its own optimisation and debug
# flags, and none of these touches how floating point is computed.
find_program(FRACTAL_DPKG_BUILDFLAGS dpkg-buildflags)
if(NOT FRACTAL_DPKG_BUILDFLAGS)
    message(STATUS "dpkg-buildflags not found (dpkg-dev): building without Debian's hardening flags")
    return()
endif()

# hardening_flags(KIND OUT): the flags of KIND (CPPFLAGS, CXXFLAGS, LDFLAGS)
# that hardening=+all adds.
function(hardening_flags kind out)
    foreach(setting on off)
        set(features "hardening=+all")
        if(setting STREQUAL off)
            set(features "hardening=-all")
        endif()
        execute_process(
            COMMAND ${CMAKE_COMMAND} -E env "DEB_BUILD_MAINT_OPTIONS=${features}"
                    ${FRACTAL_DPKG_BUILDFLAGS} --get ${kind}
            OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE
            COMMAND_ERROR_IS_FATAL ANY)
        separate_arguments(flags_${setting} UNIX_COMMAND "${flags}")
    endforeach()
    list(REMOVE_ITEM flags_on ${flags_off})
    set(${out} ${flags_on} PARENT_SCOPE)
endfunction()

hardening_flags(CPPFLAGS hardening_cpp)
hardening_flags(CXXFLAGS hardening_cxx)
hardening_flags(LDFLAGS hardening_ld)
message(STATUS "Hardening: ${hardening_cpp} ${hardening_cxx} ${hardening_ld}")

# _FORTIFY_SOURCE needs an optimised build; a Debug build goes without.
target_compile_options(fractal_options INTERFACE
    "$<$<NOT:$<CONFIG:Debug>>:${hardening_cpp}>" ${hardening_cxx})
target_link_options(fractal_options INTERFACE ${hardening_ld})
set(FRACTAL_HARDENED ON)
