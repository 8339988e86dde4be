# The program's folder on Windows, laid out as windeployqt lays it out: the executables, Qt's
# DLLs beside them, the platform plug-in in platforms/, and the compiler's runtime DLLs that the
# program and Qt share. `cmake --install <build> --prefix <folder>` writes it; the zip and the
# installer are made from it.
install(TARGETS tamblex-slideshow-controller tamblex-remote RUNTIME DESTINATION .)

foreach(module Core Gui Widgets)
    install(FILES $<TARGET_FILE:Qt${QT_VERSION_MAJOR}::${module}> DESTINATION .)
endforeach()
# The program draws with the built-in Fusion style and reads only PNG images, which Qt's
# libraries handle themselves; it writes JPEG for the phone page's picture of the screen, through
# the one image format plug-in it ships.
install(FILES $<TARGET_FILE:Qt${QT_VERSION_MAJOR}::QWindowsIntegrationPlugin>
        DESTINATION platforms)
install(FILES $<TARGET_FILE:Qt${QT_VERSION_MAJOR}::QJpegPlugin> DESTINATION imageformats)

# The notices of Qt, the libraries compiled in and the runtime, as the build wrote them.
install(FILES ${TAMBLEX_NOTICES_FILE} DESTINATION .)

# MinGW: the runtime of the (-posix) compiler that built Qt and the program.
if(MINGW)
    foreach(dll libgcc_s_seh-1.dll libstdc++-6.dll libwinpthread-1.dll)
        execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                        OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
        if(NOT IS_ABSOLUTE "${path}" OR NOT EXISTS "${path}")
            message(FATAL_ERROR "${CMAKE_CXX_COMPILER} does not know where ${dll} is")
        endif()
        get_filename_component(path "${path}" REALPATH)
        install(FILES "${path}" DESTINATION .)
        # Debian's copies carry their debugging information, most of libstdc++'s 23 MB.
        install(CODE "execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-debug
                      \"\${CMAKE_INSTALL_PREFIX}/${dll}\" COMMAND_ERROR_IS_FATAL ANY)")
    endforeach()
endif()

# windows-deploy: the runnable folder dist/windows/, afresh. windows-installer: the installer
# made from it, in packages/ beside the zip that `cpack` (the package target) makes.
set(TAMBLEX_WINDOWS_DIST_DIR ${PROJECT_BINARY_DIR}/dist/windows)
add_custom_target(windows-deploy
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${TAMBLEX_WINDOWS_DIST_DIR}
    COMMAND ${CMAKE_COMMAND} --install ${PROJECT_BINARY_DIR} --prefix ${TAMBLEX_WINDOWS_DIST_DIR}
    DEPENDS tamblex-slideshow-controller tamblex-remote
    COMMENT "Deploying the program into ${TAMBLEX_WINDOWS_DIST_DIR}"
    VERBATIM)

find_program(TAMBLEX_MAKENSIS makensis)
if(TAMBLEX_MAKENSIS)
    add_custom_target(windows-installer
        COMMAND ${CMAKE_COMMAND}
            -DDIST_DIR=${TAMBLEX_WINDOWS_DIST_DIR}
            -DWORK_DIR=${PROJECT_BINARY_DIR}/installer
            -DOUTFILE=${PROJECT_BINARY_DIR}/packages/tamblex-slideshow-controller-${PROJECT_VERSION}-windows-x64-setup.exe
            -DVERSION=${PROJECT_VERSION}
            -DPUBLISHER=${CPACK_PACKAGE_VENDOR}
            -DICON=${PROJECT_SOURCE_DIR}/resources/windows/app.ico
            -DMAKENSIS=${TAMBLEX_MAKENSIS}
            -P ${CMAKE_CURRENT_LIST_DIR}/make-installer.cmake
        COMMENT "Building the installer"
        VERBATIM)
    add_dependencies(windows-installer windows-deploy)
else()
    message(STATUS "makensis not found (Debian: nsis): no installer target")
endif()
