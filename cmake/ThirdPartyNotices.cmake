# tamblex_third_party_notices(<output> COMPONENTS <spec>... [LICENSES <name>...])
#
# Writes, at build time, the notices of the third-party software the program compiles in or
# ships: for each component the copyright file of the Debian package the build takes it from
# (the installed one; the Windows build compiles the same versions from Debian's source), and at
# the end the full texts of the licences named in LICENSES from /usr/share/common-licenses, which
# those files refer to rather than quote. Each <spec> is "<package>|<title>|<what of it we use>".
function(tamblex_third_party_notices output)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "COMPONENTS;LICENSES")
    find_program(TAMBLEX_DPKG_QUERY dpkg-query)
    if(NOT TAMBLEX_DPKG_QUERY)
        # A native Windows build: no Debian packages to take the notices from.
        message(WARNING "No dpkg-query: the third-party notices are not written; "
                        "ship the notices of Qt, qrcodegen and the runtime by hand")
        file(WRITE ${output} "The notices of this build's third-party software were not written.\n")
        return()
    endif()
    set(inputs)
    set(spec "")
    foreach(component IN LISTS arg_COMPONENTS)
        string(REPLACE "|" ";" fields "${component}")
        list(GET fields 0 package)
        set(copyright /usr/share/doc/${package}/copyright)
        if(NOT EXISTS ${copyright})
            message(FATAL_ERROR "${copyright} is missing: is ${package} installed?")
        endif()
        list(APPEND inputs ${copyright})
        string(APPEND spec "${component}\n")
    endforeach()
    foreach(licence IN LISTS arg_LICENSES)
        list(APPEND inputs /usr/share/common-licenses/${licence})
    endforeach()
    list(JOIN arg_LICENSES "," licences)
    set(spec_file ${output}.components)
    file(WRITE ${spec_file}.new "${spec}")
    file(COPY_FILE ${spec_file}.new ${spec_file} ONLY_IF_DIFFERENT)
    add_custom_command(OUTPUT ${output}
        COMMAND ${CMAKE_COMMAND} -DOUTPUT=${output} -DCOMPONENTS_FILE=${spec_file}
                "-DLICENSES=${licences}" "-DPROGRAM=Tamblex Slideshow Controller ${PROJECT_VERSION}"
                -P ${PROJECT_SOURCE_DIR}/cmake/WriteThirdPartyNotices.cmake
        DEPENDS ${spec_file} ${inputs} ${PROJECT_SOURCE_DIR}/cmake/WriteThirdPartyNotices.cmake
        COMMENT "Writing the third-party notices"
        VERBATIM)
endfunction()
