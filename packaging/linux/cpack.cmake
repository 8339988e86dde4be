# The Debian package (cpack -G DEB, or the build's "package" target) of a Linux build.
include(GNUInstallDirs)

set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${CPACK_PACKAGE_CONTACT})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Folders made by the install get 0755 whatever the build machine's umask is.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# The long description; CPack puts the summary line above it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "A remote controller on the local network (a phone, a clicker app) sends short
UDP commands; each one becomes a key press (Left, Right, Previous Track or Next
Track) for the window that has the keyboard focus, so the controller can turn
the pages of a slideshow or skip the tracks of a media player. The program sits
in the system tray and announces the PC's address on the network once a second
so that controllers find it.
.
The package also holds tamblex-remote, a command-line controller.")

# Debian wants a copyright file and a changelog compressed with gzip -9n in the doc folder.
set(tamblex_debian_dir ${PROJECT_BINARY_DIR}/packaging/debian)
string(TIMESTAMP CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC) # follows SOURCE_DATE_EPOCH
configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog.in ${tamblex_debian_dir}/changelog @ONLY)
execute_process(COMMAND gzip -9 -n -f ${tamblex_debian_dir}/changelog COMMAND_ERROR_IS_FATAL ANY)
# The copyright file points at the notices of the libraries whose headers are compiled in.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright ${tamblex_debian_dir}/changelog.gz
              ${TAMBLEX_NOTICES_FILE}
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${CPACK_PACKAGE_NAME})

# Under a Wayland session the program runs as a native Wayland client, through Qt's platform
# plug-in for it, which no shared library dependency brings in.
if(QT_VERSION_MAJOR EQUAL 6)
    set(CPACK_DEBIAN_PACKAGE_DEPENDS qt6-wayland)
else()
    set(CPACK_DEBIAN_PACKAGE_DEPENDS qtwayland5)
endif()
