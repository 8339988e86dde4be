# Cross build for 64-bit Windows with Debian's mingw-w64 (the "posix" thread model, which has
# std::thread and std::mutex; the "win32" one does not). Test executables run under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TAMBLEX_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TAMBLEX_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TAMBLEX_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${TAMBLEX_MINGW_TRIPLET}-windres)

# Qt for Windows is built by tools/windows/build-qt.sh into a cache of its own. Unless a prefix is
# given (CMAKE_PREFIX_PATH), the build uses the one that script builds into, once it is there.
if(NOT CMAKE_PREFIX_PATH)
    execute_process(
        COMMAND ${CMAKE_CURRENT_LIST_DIR}/../tools/windows/build-qt.sh --prefix
        OUTPUT_VARIABLE _tamblex_qt_prefix OUTPUT_STRIP_TRAILING_WHITESPACE
        RESULT_VARIABLE _tamblex_qt_result ERROR_QUIET)
    if(_tamblex_qt_result EQUAL 0 AND EXISTS "${_tamblex_qt_prefix}/.complete")
        set(CMAKE_PREFIX_PATH "${_tamblex_qt_prefix}" CACHE PATH "Qt for Windows (mingw-w64)")
    endif()
endif()

# Packages are looked for only below these roots: the mingw-w64 sysroot and the Qt prefix.
set(CMAKE_FIND_ROOT_PATH /usr/${TAMBLEX_MINGW_TRIPLET} ${CMAKE_PREFIX_PATH})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The compiler's runtime (libgcc, libstdc++, winpthread) is linked the way Qt's DLLs link it, as
# DLLs, which ship beside the program. Executables that run on their own (the tests,
# tamblex-remote) link it in with TAMBLEX_STATIC_RUNTIME, so they need nothing beside them.
set(TAMBLEX_STATIC_RUNTIME -static -static-libgcc -static-libstdc++)

# ctest runs the Windows executables through Wine; the wrapper refuses to run outside a
# network namespace of loopback only (see tools/ci/wine-ctest.sh).
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../tools/ci/wine-isolated.sh)
