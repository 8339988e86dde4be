# tamblex_add_isolated_test(NAME <name> COMMAND <command> [args...])
# Adds a test that runs in a network namespace of its own (loopback only), so it may bind the
# program's fixed ports. A cross build runs its whole test session inside one namespace instead
# (see tools/ci/wine-ctest.sh), so there the command runs as it is, through the emulator.
function(tamblex_add_isolated_test)
    cmake_parse_arguments(arg "" "NAME" "COMMAND" ${ARGN})
    if(CMAKE_CROSSCOMPILING OR WIN32)
        add_test(NAME ${arg_NAME} COMMAND ${arg_COMMAND})
    else()
        list(GET arg_COMMAND 0 program)
        list(REMOVE_AT arg_COMMAND 0)
        if(TARGET ${program})
            set(program $<TARGET_FILE:${program}>)
        endif()
        add_test(NAME ${arg_NAME}
                 COMMAND ${PROJECT_SOURCE_DIR}/tests/netns/isolated.sh ${program} ${arg_COMMAND})
    endif()
endfunction()
