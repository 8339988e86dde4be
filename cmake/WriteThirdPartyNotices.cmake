# Writes the third-party notices file; run by the command tamblex_third_party_notices() sets up:
#   cmake -DOUTPUT=... -DCOMPONENTS_FILE=... -DLICENSES=... -DPROGRAM=... -P WriteThirdPartyNotices.cmake
set(rule "================================================================================")
set(thin "--------------------------------------------------------------------------------")

function(package_field out package field)
    execute_process(COMMAND dpkg-query -W -f=\${${field}} ${package}
                    OUTPUT_VARIABLE value RESULT_VARIABLE result)
    if(NOT result EQUAL 0 OR value STREQUAL "")
        message(FATAL_ERROR "dpkg-query knows no ${field} of ${package}")
    endif()
    set(${out} "${value}" PARENT_SCOPE)
endfunction()

file(STRINGS ${COMPONENTS_FILE} components)
set(summary "")
set(body "")
set(number 0)
foreach(component IN LISTS components)
    math(EXPR number "${number} + 1")
    string(REPLACE "|" ";" fields "${component}")
    list(GET fields 0 package)
    list(GET fields 1 title)
    list(GET fields 2 use)
    package_field(version ${package} Version)
    package_field(source ${package} source:Package)
    package_field(source_version ${package} source:Version)
    string(REGEX REPLACE "^[0-9]+:" "" upstream "${version}")
    string(REGEX REPLACE "[-+~].*$" "" upstream "${upstream}")
    file(READ /usr/share/doc/${package}/copyright copyright)
    string(APPEND summary "  ${number}. ${title} ${upstream}: ${use}\n")
    string(APPEND body "${rule}\n${number}. ${title} ${upstream}\n\n${use}\n"
                       "Source: Debian's source package ${source} ${source_version}\n"
                       "(https://sources.debian.org/src/${source}/${source_version}/).\n"
                       "Its copyright file, from the Debian package ${package} ${version}:\n"
                       "${thin}\n${copyright}\n")
endforeach()

set(licences "")
string(REPLACE "," ";" LICENSES "${LICENSES}")
foreach(licence IN LISTS LICENSES)
    file(READ /usr/share/common-licenses/${licence} text)
    string(APPEND licences "${rule}\nThe licence ${licence} (/usr/share/common-licenses/${licence} "
                           "in the copyright files above)\n${thin}\n${text}\n")
endforeach()

file(WRITE ${OUTPUT}.new
"Third-party notices: ${PROGRAM}

The program is built with the following third-party software, which keeps its own licence:

${summary}
The program's own licence does not cover them. Below, for each of them, the copyright file of
the Debian package it is taken from, in full; the licences those files name by reference
follow at the end.

${body}${licences}")
file(RENAME ${OUTPUT}.new ${OUTPUT})
