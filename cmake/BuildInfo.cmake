# Writes the build description header at build time: the source revision from
# "git describe", and the build date and time in the compiler's __DATE__ and
# __TIME__ forms. The file is rewritten only when the revision or the day
# changes, so an unchanged tree does not relink on every build.
execute_process(COMMAND git describe --tags --long --always
                WORKING_DIRECTORY ${SOURCE_DIR}
                OUTPUT_VARIABLE describe OUTPUT_STRIP_TRAILING_WHITESPACE
                ERROR_QUIET RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR describe STREQUAL "")
  set(describe "unknown")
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
