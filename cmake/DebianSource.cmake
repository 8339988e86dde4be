# tamblex_debian_source(<variable> <source-package> <binary-package> [UPSTREAM])
#
# The Windows build compiles the few libraries that Debian ships for Linux only from Debian's
# source of the version the Linux build links (that of <binary-package> as installed), unpacked
# once per machine by tools/windows/debian-source.sh. Sets the cache entry <variable> to the
# unpacked directory unless it is already set (as a native Windows build sets it, to the same
# version's source); UPSTREAM unpacks the upstream tarball alone.
function(tamblex_debian_source variable source_package binary_package)
    cmake_parse_arguments(PARSE_ARGV 3 arg "UPSTREAM" "" "")
    set(${variable} "" CACHE PATH "Debian's ${source_package} source for cross builds")
    if(${variable})
        return()
    endif()
    set(options)
    if(arg_UPSTREAM)
        set(options --upstream)
    endif()
    execute_process(
        COMMAND ${PROJECT_SOURCE_DIR}/tools/windows/debian-source.sh ${options}
                ${source_package} ${binary_package}
        OUTPUT_VARIABLE source_dir OUTPUT_STRIP_TRAILING_WHITESPACE
        RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "${source_package}'s source could not be unpacked "
                            "(is ${binary_package} installed?)")
    endif()
    set(${variable} ${source_dir} CACHE PATH
        "Debian's ${source_package} source for cross builds" FORCE)
endfunction()
