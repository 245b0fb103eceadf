# With Ninja, CMake 3.25's moc step does not notice a header that joins a target
# after the first build, and the link then misses that class's meta-object code.
# When a target's source list differs from the last configure, the moc step's
# stamp is removed so that it runs again.
function(ilvor_rerun_moc_on_new_sources target sources)
  set(list_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_sources.txt)
  set(previous "")
  if(EXISTS ${list_file})
    file(READ ${list_file} previous)
  endif()
  if(NOT previous STREQUAL "${sources}")
    file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp)
    file(WRITE ${list_file} "${sources}")
  endif()
endfunction()
