# Reads the version history, dist/changelog (the Debian changelog's form: one
# entry a release, newest first), for what the install makes from it:
#
#   BREXOVANT_PACKAGE_VERSION   the newest entry's version (the program's
#                               version and the package's revision, 3.37.4-1)
#   BREXOVANT_PACKAGE_REVISION  its revision (1)
#   BREXOVANT_RELEASE_DATE      its day, YYYY-MM-DD (the manual page's date)
#   BREXOVANT_METAINFO_RELEASES the metainfo's <release> elements, one a
#                               version, newest first, with the entry's items
#
# The newest entry must be of the version the project() line gives.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/dist/changelog)
file(STRINGS ${CMAKE_SOURCE_DIR}/dist/changelog changelog_lines)

set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
set(BREXOVANT_METAINFO_RELEASES "")
set(entry_version "")
set(entry_items "")
set(item "")
# Ends the item being read: XML-escaped into the entry's list.
macro(brexovant_changelog_end_item)
  if(NOT item STREQUAL "")
    string(REPLACE "&" "&amp;" item "${item}")
    string(REPLACE "<" "&lt;" item "${item}")
    string(REPLACE ">" "&gt;" item "${item}")
    string(APPEND entry_items "          <li>${item}</li>\n")
    set(item "")
  endif()
endmacro()
foreach(line IN LISTS changelog_lines)
  if(line MATCHES "^brexovant \\(([^)]+)\\) [a-z-]+; urgency=[a-z]+$")
    set(entry_version "${CMAKE_MATCH_1}")
    set(entry_items "")
    if(NOT DEFINED BREXOVANT_PACKAGE_VERSION)
      set(BREXOVANT_PACKAGE_VERSION "${entry_version}")
    endif()
  elseif(line MATCHES "^  \\* (.*)$")
    brexovant_changelog_end_item()
    set(item "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^    (.*)$")
    string(APPEND item " ${CMAKE_MATCH_1}")
  elseif(line MATCHES "^ -- .+  [A-Z][a-z][a-z], ([0-9][0-9]) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
    brexovant_changelog_end_item()
    list(FIND months "${CMAKE_MATCH_2}" month)
    math(EXPR month "${month} + 1")
    if(month LESS 10)
      set(month "0${month}")
    endif()
    set(date "${CMAKE_MATCH_3}-${month}-${CMAKE_MATCH_1}")
    if(NOT DEFINED BREXOVANT_RELEASE_DATE)
      set(BREXOVANT_RELEASE_DATE "${date}")
    endif()
    string(REGEX REPLACE "-[^-]*$" "" upstream "${entry_version}")
    string(APPEND BREXOVANT_METAINFO_RELEASES
      "    <release version=\"${upstream}\" date=\"${date}\">\n"
      "      <description>\n        <ul>\n${entry_items}        </ul>\n      </description>\n"
      "    </release>\n")
  elseif(NOT line STREQUAL "")
    message(FATAL_ERROR "dist/changelog: a line of no known form: '${line}'")
  endif()
endforeach()
string(REGEX REPLACE "\n$" "" BREXOVANT_METAINFO_RELEASES "${BREXOVANT_METAINFO_RELEASES}")

if(NOT BREXOVANT_PACKAGE_VERSION MATCHES "^${PROJECT_VERSION}-([0-9]+)$")
  message(FATAL_ERROR "dist/changelog: the newest entry is ${BREXOVANT_PACKAGE_VERSION}, "
    "not ${PROJECT_VERSION} with a revision (${PROJECT_VERSION}-1)")
endif()
set(BREXOVANT_PACKAGE_REVISION "${CMAKE_MATCH_1}")
