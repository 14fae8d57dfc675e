# Writes the build description header at build time: the source revision in
# the form of "git describe" ("v4.4-17-g5a0c3e9": the version's tag, the
# commits since it and the commit), and the build date and time in the
# compiler's __DATE__ and __TIME__ forms. The file is rewritten only when the
# revision or the day changes, so an unchanged tree does not relink on every
# build.
#
# A clone without the version's tag (a branch of the work, a shallow clone)
# describes itself by the commit alone; the description is then made of the
# program's version (-DVERSION), the number of commits of the history and
# the commit's abbreviated hash, so the About box still names the revision
# it was built from. Outside a git work tree it stays "unknown".
execute_process(COMMAND git describe --tags --long --match "v[0-9]*"
                WORKING_DIRECTORY ${SOURCE_DIR}
                OUTPUT_VARIABLE describe OUTPUT_STRIP_TRAILING_WHITESPACE
                ERROR_QUIET RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT describe MATCHES "^v[0-9]+\\.[0-9]+-[0-9]+-g[0-9a-f]+")
  execute_process(COMMAND git rev-parse --short=7 HEAD
                  WORKING_DIRECTORY ${SOURCE_DIR}
                  OUTPUT_VARIABLE hash OUTPUT_STRIP_TRAILING_WHITESPACE
                  ERROR_QUIET RESULT_VARIABLE hash_rc)
  execute_process(COMMAND git rev-list --count HEAD
                  WORKING_DIRECTORY ${SOURCE_DIR}
                  OUTPUT_VARIABLE count OUTPUT_STRIP_TRAILING_WHITESPACE
                  ERROR_QUIET RESULT_VARIABLE count_rc)
  if(hash_rc EQUAL 0 AND count_rc EQUAL 0 AND NOT hash STREQUAL "" AND NOT count STREQUAL "")
    if(NOT DEFINED VERSION OR VERSION STREQUAL "")
      set(VERSION "0.0")
    endif()
    set(describe "v${VERSION}-${count}-g${hash}")
  else()
    set(describe "unknown")
  endif()
endif()

string(TIMESTAMP month "%b")
string(TIMESTAMP day "%d")
string(TIMESTAMP year "%Y")
string(TIMESTAMP time "%H:%M:%S")
string(REGEX REPLACE "^0" " " day "${day}")
set(date "${month} ${day} ${year}")

set(key "${describe}|${date}")
if(EXISTS ${OUTPUT})
  file(STRINGS ${OUTPUT} old REGEX "^// key: ")
  if(old STREQUAL "// key: ${key}")
    return()
  endif()
endif()
file(WRITE ${OUTPUT} "// key: ${key}\n#pragma once\n#define QCNC_GIT_DESCRIBE \"${describe}\"\n#define QCNC_BUILD_DATE \"${date}\"\n#define QCNC_BUILD_TIME \"${time}\"\n")
