# Refuses includes that cross a layer the wrong way.
#
#   cmake -DROOT=<source folder> [-DSTAMP=<file>] -P check_layers.cmake
#
# Every source folder may include its own headers, the contracts in
# include/kq/ and the system's headers; beyond that, only the folders listed
# for it below. Includes are written from the source root ("comm/kqc.h"), so
# the first part of the path names the folder a header belongs to. A quoted
# include without a folder part, or one that climbs with "..", is refused
# too, because it would slip past this check.
#
# The build runs this before compiling anything, so a wrong include fails the
# build; tests/layers feeds it a small tree with one wrong include of each kind.

set(kq_allow_base "")
set(kq_allow_fw "base")
set(kq_allow_res "")
set(kq_allow_model "base")
set(kq_allow_plugin "base")
set(kq_allow_engines "base;comm")
set(kq_allow_lang "base;fw;res")
set(kq_allow_comm "base;fw;res;lang")
set(kq_allow_netcfg "base;fw;res;lang;comm;views")
set(kq_allow_views "base;fw;res;lang;comm;engines;model;plugin")
# The command emulator's set-up: window-free; of the printer selection only
# its window-free port lookups.
set(kq_allow_extools "base;comm;select/port_sources.h")
set(kq_allow_select "base;fw;res;lang;comm;engines;model;plugin;views")
set(kq_allow_status "base;fw;res;lang;comm;engines;model;plugin;views;extools")
set(kq_allow_ports "base;fw;res;lang;comm;engines;model;plugin;views;select;netcfg;wlan")
set(kq_allow_wlan "base;fw;res;lang;comm;views;netcfg")
# The fleet tool is a console program on the network-settings library: no window below it.
set(kq_allow_fleet "base;netcfg")
# The backup library's manager (the shell's export uses it too) and the restore tool:
# the backup library through its contract, the setting file and printer registry
# through the plug-in data manager.
set(kq_allow_kqbackup "base;plugin")
# The installer's uninstall helper: the work folder rule only.
set(kq_allow_installer "base")
# The application wires everything together; tests, tools and benchmarks look at anything.
set(kq_allow_app "*")
set(kq_allow_tests "*")
set(kq_allow_tools "*")
set(kq_allow_bench "*")
# Stand-ins of the maker's modules and the virtual printer are other products:
# they see the contracts and the base library only. Setting-screen plug-ins
# among the stand-ins may also use the window framework and the form-view
# library, as a plug-in kit. The two wire codecs are the printers' protocols,
# shared by both ends of the wire.
set(kq_allow_standins "base;fw;views;res;vprinter/protocol.h")
set(kq_allow_vprinter "base;netcfg/packet.h")

if(NOT ROOT)
    message(FATAL_ERROR "check_layers.cmake: ROOT not set")
endif()

# Every top-level folder that holds sources; build folders and data are skipped.
file(GLOB folders RELATIVE ${ROOT} ${ROOT}/*)
set(sources "")
set(faults "")
foreach(folder ${folders})
    if(NOT IS_DIRECTORY ${ROOT}/${folder} OR folder MATCHES "^(build.*|include|data|docs|cmake|scripts|\\..*)$")
        continue()
    endif()
    file(GLOB_RECURSE found RELATIVE ${ROOT} ${ROOT}/${folder}/*.h ${ROOT}/${folder}/*.hpp
         ${ROOT}/${folder}/*.cpp ${ROOT}/${folder}/*.c ${ROOT}/${folder}/*.rc)
    if(found AND NOT DEFINED kq_allow_${folder})
        list(APPEND faults "${folder}/: no place in the layer table (cmake/check_layers.cmake)")
    endif()
    list(APPEND sources ${found})
endforeach()
foreach(rel ${sources})
    string(REGEX MATCH "^[^/]+" folder "${rel}")
    set(allowed "${kq_allow_${folder}}")
    if(allowed STREQUAL "*")
        continue()
    endif()
    file(STRINGS ${ROOT}/${rel} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line ${lines})
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" inc "${line}")
        if(inc MATCHES "\\.\\.")
            list(APPEND faults "${rel}: \"${inc}\" climbs out of its folder")
            continue()
        endif()
        if(NOT inc MATCHES "/")
            # A same-folder include ("x.h") resolves beside the file; resource
            # scripts name their pictures and manifests that way.
            if(rel MATCHES "\\.rc$" OR EXISTS ${ROOT}/${folder}/${inc})
                continue()
            endif()
            list(APPEND faults "${rel}: \"${inc}\" has no folder part")
            continue()
        endif()
        string(REGEX MATCH "^[^/]+" target "${inc}")
        if(target STREQUAL folder OR target STREQUAL "kq")
            continue()
        endif()
        list(FIND allowed "${target}" at_folder)
        list(FIND allowed "${inc}" at_file)
        if(at_folder EQUAL -1 AND at_file EQUAL -1)
            list(APPEND faults "${rel}: includes \"${inc}\", but ${folder}/ may not use ${target}/")
        endif()
    endforeach()
endforeach()

if(faults)
    list(JOIN faults "\n  " text)
    message(FATAL_ERROR "Includes that cross a layer the wrong way:\n  ${text}")
endif()
if(STAMP)
    file(TOUCH ${STAMP})
endif()
