# Writes OUTPUT, a header with the name of every process-wide service and hook
# (a class made from CProcessService or CProcessHook, which names itself by a
# line `static constexpr const char* kName = "...";`): those of the core's
# folders, which every program lists, and those the tests make for
# themselves. Run by the build whenever a file of those folders changes
# (cmake -DROOT=<source folder> -DOUTPUT=<header> -DSTAMP=<file> -P ...); the
# header is rewritten only when a name came or went.

set(kNameLine "^[ \t]*static[ \t]+constexpr[ \t]+const[ \t]+char[ \t]*\\*[ \t]*kName[ \t]*=[ \t]*\"([^\"]+)\"")

# The names declared in the files under the given folders, sorted, each once.
function(service_names out)
  set(patterns)
  foreach(folder IN LISTS ARGN)
    list(APPEND patterns "${ROOT}/${folder}/*.h" "${ROOT}/${folder}/*.cpp")
  endforeach()
  file(GLOB_RECURSE files ${patterns})
  set(names)
  foreach(file IN LISTS files)
    file(STRINGS "${file}" lines REGEX "${kNameLine}")
    # A line's ';' splits it in the list: only the part with the name matches.
    foreach(line IN LISTS lines)
      if(line MATCHES "${kNameLine}")
        list(APPEND names "${CMAKE_MATCH_1}")
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES names)
  list(SORT names)
  set(${out} "${names}" PARENT_SCOPE)
endfunction()

# One C++ array of the names.
function(names_array out variable)
  list(LENGTH ARGN count)
  set(items)
  foreach(name IN LISTS ARGN)
    string(APPEND items "\n    \"${name}\",")
  endforeach()
  set(${out} "inline constexpr std::array<const char*, ${count}> ${variable} = {${items}\n};\n" PARENT_SCOPE)
endfunction()

service_names(program CoreCode RaceManagers Network Transfer ServiceWiring Platform Dialogs/Logic)
service_names(tests tests)
names_array(program_array kProgramServiceNames ${program})
names_array(tests_array kTestServiceNames ${tests})
file(CONFIGURE OUTPUT "${OUTPUT}" CONTENT "// Made by the build (cmake/ListServiceNames.cmake) from the sources: the
// process-wide services and hooks of the core, and those the tests make.
#pragma once

#include <array>

${program_array}
${tests_array}" @ONLY)
file(TOUCH "${STAMP}")
