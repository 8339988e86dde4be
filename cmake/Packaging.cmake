# Packages built with CPack from a build tree: a Debian package from a Linux build, a portable zip
# and an NSIS installer from the Windows cross build. What all of them share is here; what one
# platform's packages need is in packaging/<platform>/cpack.cmake.
set(CPACK_PACKAGE_NAME "tamblex-slideshow-controller")
set(CPACK_PACKAGE_VENDOR "Tamblex")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Drive a slideshow or a media player from a remote controller on the LAN")
set(CPACK_PACKAGE_CONTACT "Tamblex developers <developers@tamblex.invalid>")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://tamblex.invalid/slideshow-controller")
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)

if(WIN32)
    include(${PROJECT_SOURCE_DIR}/packaging/windows/cpack.cmake OPTIONAL)
else()
    include(${PROJECT_SOURCE_DIR}/packaging/linux/cpack.cmake OPTIONAL)
endif()

include(CPack)
