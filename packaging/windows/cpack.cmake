# The portable zip of the Windows build: the deployed program folder in one top-level folder.
# (The installer is built by the windows-installer target, see deploy.cmake.)
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_FILE_NAME "${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-windows-x64")
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
