# Build helpers shared by every subsystem folder.
#
# The same tree is configured twice: once cross-compiled for Windows (the
# product, its tests under Wine) and once natively with clang (KQ_NATIVE=ON),
# where only PURE libraries and the fuzz targets over them are built.

set(KQ_FUZZ_SECONDS 5 CACHE STRING "Seconds each fuzz target runs under ctest")

# kq_library(name [PURE] SOURCES ... [DEPS ...])
function(kq_library name)
    cmake_parse_arguments(A "PURE" "" "SOURCES;DEPS" ${ARGN})
    if(KQ_NATIVE AND NOT A_PURE)
        return()
    endif()
    add_library(${name} STATIC ${A_SOURCES})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/include)
    if(A_DEPS)
        target_link_libraries(${name} PUBLIC ${A_DEPS})
    endif()
endfunction()

# What every module, program, test and benchmark of the Windows tree gets: the
# source and contract include folders, its dependencies, and a place in the
# installation folder when asked.
function(kq_setup_target name deps install)
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/include)
    if(deps)
        target_link_libraries(${name} PRIVATE ${deps})
    endif()
    if(install)
        kq_install_targets(${name})
    endif()
endfunction()

# kq_module(name SOURCES ... [DEPS ...] [INSTALL]) -- a DLL named exactly `name`.dll
function(kq_module name)
    cmake_parse_arguments(A "INSTALL" "" "SOURCES;DEPS" ${ARGN})
    if(KQ_NATIVE)
        return()
    endif()
    add_library(${name} SHARED ${A_SOURCES})
    set_target_properties(${name} PROPERTIES PREFIX "" IMPORT_PREFIX "")
    kq_setup_target(${name} "${A_DEPS}" "${A_INSTALL}")
endfunction()

# kq_executable(name [GUI] SOURCES ... [DEPS ...] [INSTALL])
function(kq_executable name)
    cmake_parse_arguments(A "GUI;INSTALL" "" "SOURCES;DEPS" ${ARGN})
    if(KQ_NATIVE)
        return()
    endif()
    if(A_GUI)
        add_executable(${name} WIN32 ${A_SOURCES})
    else()
        add_executable(${name} ${A_SOURCES})
    endif()
    target_link_options(${name} PRIVATE -municode)
    kq_setup_target(${name} "${A_DEPS}" "${A_INSTALL}")
endfunction()

# kq_test(name SOURCES ... [DEPS ...] [LOCKS ...] [TIMEOUT s] [GUI] [NO_GTEST_MAIN])
# One ctest entry per test program; the program runs under Wine in the
# shared test prefix (fixture kq_wine). GUI tests create real windows (under the
# prefix's null graphics driver) and carry the label "gui".
function(kq_test name)
    cmake_parse_arguments(A "GUI;NO_GTEST_MAIN" "TIMEOUT" "SOURCES;DEPS;LOCKS;LABELS" ${ARGN})
    if(KQ_NATIVE)
        return()
    endif()
    add_executable(${name} ${A_SOURCES})
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/include
                                               ${CMAKE_SOURCE_DIR}/tests)
    if(A_NO_GTEST_MAIN)
        target_link_libraries(${name} PRIVATE ${A_DEPS} gtest)
    else()
        target_link_libraries(${name} PRIVATE ${A_DEPS} gtest_main)
    endif()
    if(TARGET kq_test_pch)
        target_precompile_headers(${name} REUSE_FROM kq_test_pch)
    endif()
    add_dependencies(${name} kq_dist)
    add_test(NAME ${name} COMMAND ${name})
    if(A_GUI)
        list(APPEND A_LABELS gui)
    endif()
    if(NOT A_TIMEOUT)
        set(A_TIMEOUT 300)
    endif()
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED kq_wine TIMEOUT ${A_TIMEOUT}
                         WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin
                         ENVIRONMENT "KQ_SOURCE_DIR=${CMAKE_SOURCE_DIR};KQ_BUILD_DIR=${CMAKE_BINARY_DIR};KQ_BROADCAST_ROUTE=none")
    if(A_LOCKS)
        set_tests_properties(${name} PROPERTIES RESOURCE_LOCK "${A_LOCKS}")
    endif()
    if(A_LABELS)
        set_tests_properties(${name} PROPERTIES LABELS "${A_LABELS}")
    endif()
endfunction()

# kq_host_test(name COMMAND ... [LOCKS ...] [TIMEOUT s]) -- a test driven by a
# script on the Linux side (network namespaces, several Wine prefixes).
function(kq_host_test name)
    cmake_parse_arguments(A "" "TIMEOUT" "COMMAND;LOCKS;DEPENDS" ${ARGN})
    if(KQ_NATIVE)
        return()
    endif()
    add_test(NAME ${name} COMMAND ${A_COMMAND})
    if(NOT A_TIMEOUT)
        set(A_TIMEOUT 300)
    endif()
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED kq_wine TIMEOUT ${A_TIMEOUT}
                         WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin
                         ENVIRONMENT "KQ_SOURCE_DIR=${CMAKE_SOURCE_DIR};KQ_BUILD_DIR=${CMAKE_BINARY_DIR};KQ_BROADCAST_ROUTE=none")
    if(A_LOCKS)
        set_tests_properties(${name} PROPERTIES RESOURCE_LOCK "${A_LOCKS}")
    endif()
endfunction()

# kq_fuzz(name SOURCES ... [DEPS ...] [ARGS ...]) -- native libFuzzer target
# with AddressSanitizer, run by ctest for KQ_FUZZ_SECONDS; ARGS are further
# libFuzzer options (for example -malloc_limit_mb=1, so that an allocation
# larger than any input is a finding).
function(kq_fuzz name)
    cmake_parse_arguments(A "" "" "SOURCES;DEPS;ARGS" ${ARGN})
    if(NOT KQ_NATIVE)
        return()
    endif()
    add_executable(${name} ${A_SOURCES})
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/include)
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_libraries(${name} PRIVATE ${A_DEPS})
    add_test(NAME ${name} COMMAND ${name} -max_total_time=${KQ_FUZZ_SECONDS} -rss_limit_mb=1024
                                  -print_final_stats=0 ${A_ARGS})
    set_tests_properties(${name} PROPERTIES LABELS fuzz TIMEOUT 120)
endfunction()

# kq_bench(name SOURCES ... [DEPS ...]) -- benchmarks are built, never run by ctest.
function(kq_bench name)
    cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
    if(KQ_NATIVE)
        return()
    endif()
    add_executable(${name} ${A_SOURCES})
    kq_setup_target(${name} "${A_DEPS}" FALSE)
    add_dependencies(${name} kq_dist)
endfunction()

# Installation folder (build/win/dist): product targets and data files.
function(kq_install_targets)
    set_property(GLOBAL APPEND PROPERTY KQ_DIST_TARGETS ${ARGN})
endfunction()

# kq_install_files(DEST subdir FILES ...) -- copied as they are.
function(kq_install_files)
    cmake_parse_arguments(A "" "DEST" "FILES" ${ARGN})
    foreach(f ${A_FILES})
        get_filename_component(abs ${f} ABSOLUTE)
        set_property(GLOBAL APPEND PROPERTY KQ_DIST_FILES "${abs}|${A_DEST}")
    endforeach()
endfunction()

# The file name of an installed target, as $<TARGET_FILE_NAME> gives it (the
# output of a rule cannot be named by a target's generator expression).
function(kq_binary_name t out)
    get_target_property(type ${t} TYPE)
    get_target_property(name ${t} OUTPUT_NAME)
    get_target_property(prefix ${t} PREFIX)
    get_target_property(suffix ${t} SUFFIX)
    if(NOT name)
        set(name ${t})
    endif()
    if(type STREQUAL SHARED_LIBRARY)
        if(prefix STREQUAL "prefix-NOTFOUND")
            set(prefix ${CMAKE_SHARED_LIBRARY_PREFIX})
        endif()
        if(NOT suffix)
            set(suffix ${CMAKE_SHARED_LIBRARY_SUFFIX})
        endif()
    elseif(type STREQUAL EXECUTABLE)
        set(prefix "")
        if(NOT suffix)
            set(suffix ${CMAKE_EXECUTABLE_SUFFIX})
        endif()
    else()
        message(FATAL_ERROR "${t} (${type}) cannot be installed")
    endif()
    set(${out} ${prefix}${name}${suffix} PARENT_SCOPE)
endfunction()

# Called once at the end of the top-level list file. The installation folder
# holds what ships: each installed target stripped by the installer's recipe
# (scripts/strip-binary.sh), without a debug link; its symbols are those of
# the unstripped file in build/win/bin (docs/install.md). One rule per file,
# so a file is only redone when its source changed.
function(kq_finish_dist)
    if(KQ_NATIVE)
        return()
    endif()
    get_property(targets GLOBAL PROPERTY KQ_DIST_TARGETS)
    get_property(files GLOBAL PROPERTY KQ_DIST_FILES)
    set(dist ${CMAKE_BINARY_DIR}/dist)
    set(strip ${CMAKE_SOURCE_DIR}/scripts/strip-binary.sh)
    find_program(KQ_OBJCOPY x86_64-w64-mingw32-objcopy REQUIRED)
    set(outputs)
    foreach(t ${targets})
        kq_binary_name(${t} name)
        set(out ${dist}/${name})
        add_custom_command(OUTPUT ${out}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${dist}
            COMMAND ${CMAKE_COMMAND} -E env KQ_OBJCOPY=${KQ_OBJCOPY}
                    bash ${strip} $<TARGET_FILE:${t}> ${out}
            DEPENDS ${t} ${strip}
            COMMENT "Stripped copy of ${t} in the installation folder" VERBATIM)
        list(APPEND outputs ${out})
    endforeach()
    foreach(entry ${files})
        string(REPLACE "|" ";" parts "${entry}")
        list(GET parts 0 src)
        list(LENGTH parts n)
        set(dest ${dist})
        if(n GREATER 1)
            list(GET parts 1 sub)
            if(sub)
                set(dest ${dist}/${sub})
            endif()
        endif()
        get_filename_component(name ${src} NAME)
        add_custom_command(OUTPUT ${dest}/${name}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${dest}
            COMMAND ${CMAKE_COMMAND} -E copy ${src} ${dest}/${name}
            DEPENDS ${src} VERBATIM)
        list(APPEND outputs ${dest}/${name})
    endforeach()
    add_custom_target(kq_dist_copy ALL DEPENDS ${outputs})
    add_dependencies(kq_dist kq_dist_copy)
endfunction()

# In the native tree only PURE libraries and fuzz targets exist; commands that
# name a Windows-only target are skipped there instead of failing the configure.
if(KQ_NATIVE)
    function(kq_all_targets_exist out)
        set(ok TRUE)
        foreach(t ${ARGN})
            if(NOT TARGET ${t})
                set(ok FALSE)
            endif()
        endforeach()
        set(${out} ${ok} PARENT_SCOPE)
    endfunction()
    macro(add_dependencies)
        kq_all_targets_exist(_kq_ok ${ARGV})
        if(_kq_ok)
            _add_dependencies(${ARGV})
        endif()
    endmacro()
    foreach(cmd target_link_libraries target_link_options target_compile_definitions
                target_compile_options target_include_directories target_sources)
        cmake_language(EVAL CODE "
            macro(${cmd} _kq_target)
                if(TARGET \${_kq_target})
                    _${cmd}(\${_kq_target} \${ARGN})
                endif()
            endmacro()")
    endforeach()
    macro(set_target_properties _kq_target)
        if(TARGET ${_kq_target})
            _set_target_properties(${_kq_target} ${ARGN})
        endif()
    endmacro()
    macro(set_tests_properties _kq_test)
        if(TEST ${_kq_test})
            _set_tests_properties(${_kq_test} ${ARGN})
        endif()
    endmacro()
endif()

# kq_delay_import(name dll): the imported library kq_delay_<name>, through which `dll` is loaded
# on the first call of one of its functions (those listed in cmake/delay/<name>.def) rather than
# when the process starts. For system libraries that only some operations need: every library
# the program imports is mapped and initialised before its first line runs. Windows build only:
# the dlltool is the one CMake found beside the cross compiler.
function(kq_delay_import name dll)
    set(def ${CMAKE_SOURCE_DIR}/cmake/delay/${name}.def)
    set(lib ${CMAKE_BINARY_DIR}/delay/lib${name}_delay.a)
    file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/delay)
    execute_process(COMMAND ${CMAKE_DLLTOOL} --input-def ${def} --dllname ${dll} --output-delaylib ${lib}
                    RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "dlltool could not make ${lib}")
    endif()
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${def})
    add_library(kq_delay_${name} STATIC IMPORTED GLOBAL)
    set_target_properties(kq_delay_${name} PROPERTIES IMPORTED_LOCATION ${lib})
endfunction()
