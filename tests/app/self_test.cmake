# Runs the built program's self-test headless in a fresh data folder and checks
# its one line, its exit code and that it removed its folder:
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
# On success the self-test removes the data folder it made.
file(GLOB folders "${WORK}/ilvor-selftest-*")
if(folders)
  message(FATAL_ERROR "The self-test left its folder behind: ${folders}")
endif()
if(EXISTS "${WORK}/not-this-one")
  message(FATAL_ERROR "The self-test wrote into ILVOR_DATA_DIR as it was set before it started.")
endif()
message(STATUS "${out}")
