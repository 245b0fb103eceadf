# The program's resources folder in the build tree: resources/ is copied to
# build/resources at every build, where the programs in build/<folder>/ find it
# as "../resources". Installed as share/ilvor-prax/resources beside bin/.
#
# Run as a script (cmake -P) it does the copy itself, so that a source tree
# without a resources folder yet builds all the same.

if(CMAKE_SCRIPT_MODE_FILE)
  if(EXISTS "${SOURCE}")
    file(COPY "${SOURCE}/" DESTINATION "${DESTINATION}")
  endif()
  return()
endif()

add_custom_target(ilvor_resources ALL
  COMMAND ${CMAKE_COMMAND} -DSOURCE=${ILVOR_RESOURCES_SOURCE} -DDESTINATION=${CMAKE_BINARY_DIR}/resources
          -P ${CMAKE_CURRENT_LIST_FILE}
  COMMENT "Copying resources into the build tree"
  VERBATIM)
# Every program links the core library, so the copy is made before any of them.
add_dependencies(ilvor_core ilvor_resources)

install(DIRECTORY ${ILVOR_RESOURCES_SOURCE}/ DESTINATION share/ilvor-prax/resources OPTIONAL)
