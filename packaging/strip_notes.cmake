# SPDX-License-Identifier: GPL-3.0-or-later
# Run by CPack on its staging tree before it packs it: removes the sections
# that only record which compiler built each program and the video module
# (the compiled ones: fractal-farm is a script).
file(GLOB_RECURSE programs "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/bin/*"
     "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/lib/fractal/*")
foreach(program IN LISTS programs)
    file(READ ${program} magic LIMIT 4 HEX)
    if(NOT magic STREQUAL "7f454c46")
        continue()
    endif()
    execute_process(
        COMMAND ${CPACK_FRACTAL_OBJCOPY} --remove-section=.comment --remove-section=.note
                ${program}
        RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "Cannot remove the compiler's notes from ${program}")
    endif()
endforeach()
