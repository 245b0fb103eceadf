# Runs the built program's self-test headless in a fresh data folder and checks
# its one line and its exit code:
#   cmake -DPROGRAM=<ilvor-prax> -DWORK=<folder> -P self_test.cmake
if(NOT PROGRAM OR NOT WORK)
  message(FATAL_ERROR "PROGRAM and WORK must be given")
endif()

# A temporary folder of our own: the self-test makes its data folder in it.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
set(ENV{TMPDIR} "${WORK}")
set(ENV{QT_QPA_PLATFORM} "offscreen")
# A data folder the self-test must not touch: it makes and uses its own.
set(ENV{ILVOR_DATA_DIR} "${WORK}/not-this-one")

execute_process(
  COMMAND "${PROGRAM}" --self-test
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err
  RESULT_VARIABLE code
  TIMEOUT 120)

if(NOT code STREQUAL "0")
  message(FATAL_ERROR "The self-test ended with ${code}.\nOutput:\n${out}\nErrors:\n${err}")
endif()
if(NOT out MATCHES "(^|\n)SELF-TEST OK: Ilvor Prax 1\\.1, [1-9][0-9]* papers\n")
  message(FATAL_ERROR "No success line in the output:\n${out}\nErrors:\n${err}")
endif()
file(GLOB folders "${WORK}/ilvor-selftest-*")
list(LENGTH folders count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "Expected one ilvor-selftest-* folder in ${WORK}, found ${count}.")
endif()
if(NOT EXISTS "${folders}/ilvor.db" OR NOT EXISTS "${folders}/logs/ilvor.log")
  message(FATAL_ERROR "The self-test's folder ${folders} has no database or no log.")
endif()
if(EXISTS "${WORK}/not-this-one")
  message(FATAL_ERROR "The self-test wrote into ILVOR_DATA_DIR as it was set before it started.")
endif()
message(STATUS "${out}")
