# Builds the installer from a deployed program folder: writes the lists of files to install and
# to delete again, then runs makensis on installer.nsi. Run as a script:
#   cmake -DDIST_DIR=... -DWORK_DIR=... -DOUTFILE=... -DVERSION=... -DPUBLISHER=... -DICON=...
#         -DMAKENSIS=... -P make-installer.cmake
foreach(variable DIST_DIR WORK_DIR OUTFILE VERSION PUBLISHER ICON MAKENSIS)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "make-installer.cmake needs -D${variable}=...")
    endif()
endforeach()

function(to_windows_path out path)
    string(REPLACE "/" "\\" path "${path}")
    set(${out} "${path}" PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE files RELATIVE "${DIST_DIR}" "${DIST_DIR}/*")
list(SORT files)
if(NOT files)
    message(FATAL_ERROR "${DIST_DIR} is empty: deploy the program first (cmake --install)")
endif()

set(install_lines "")
set(uninstall_lines "")
set(directories "")
set(current_directory "-")
foreach(file IN LISTS files)
    get_filename_component(directory "${file}" DIRECTORY)
    if(NOT directory STREQUAL current_directory)
        to_windows_path(windows_directory "\\${directory}")
        if(NOT directory)
            set(windows_directory "")
        endif()
        string(APPEND install_lines "SetOutPath \"$INSTDIR${windows_directory}\"\n")
        set(current_directory "${directory}")
        if(directory)
            list(APPEND directories "${directory}")
        endif()
    endif()
    to_windows_path(target "${file}")
    string(APPEND install_lines "File \"${DIST_DIR}/${file}\"\n")
    string(APPEND uninstall_lines "Delete \"$INSTDIR\\${target}\"\n")
endforeach()
string(APPEND install_lines "SetOutPath \"$INSTDIR\"\n")
# Deepest folders first; RMDir leaves a folder that still holds something of the user's.
list(REMOVE_DUPLICATES directories)
list(SORT directories ORDER DESCENDING)
foreach(directory IN LISTS directories)
    to_windows_path(windows_directory "${directory}")
    string(APPEND uninstall_lines "RMDir \"$INSTDIR\\${windows_directory}\"\n")
endforeach()

file(MAKE_DIRECTORY "${WORK_DIR}")
file(WRITE "${WORK_DIR}/install-files.nsh" "${install_lines}")
file(WRITE "${WORK_DIR}/uninstall-files.nsh" "${uninstall_lines}")

# NSIS wants four numbers in the version resource.
string(REGEX MATCHALL "[0-9]+" numbers "${VERSION}")
list(APPEND numbers 0 0 0 0)
list(SUBLIST numbers 0 4 numbers)
list(JOIN numbers "." version_quad)

get_filename_component(output_dir "${OUTFILE}" DIRECTORY)
file(MAKE_DIRECTORY "${output_dir}")
execute_process(
    COMMAND "${MAKENSIS}" -V2 -INPUTCHARSET UTF8
            "-DVERSION=${VERSION}" "-DVERSION_QUAD=${version_quad}" "-DPUBLISHER=${PUBLISHER}"
            "-DICON=${ICON}" "-DOUTFILE=${OUTFILE}"
            "-DFILES_NSH=${WORK_DIR}/install-files.nsh"
            "-DUNINSTALL_FILES_NSH=${WORK_DIR}/uninstall-files.nsh"
            "${CMAKE_CURRENT_LIST_DIR}/installer.nsi"
    RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "makensis failed (${result})")
endif()
message(STATUS "Installer: ${OUTFILE}")
