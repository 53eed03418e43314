# An installed tree, started from another folder, finds its content; so does the same tree
# moved elsewhere. Run by CTest:
#   cmake -DBUILD_DIR=... -DWORK_DIR=... -P cmake/install_test.cmake
file(REMOVE_RECURSE "${WORK_DIR}")
set(prefix "${WORK_DIR}/prefix")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}"
                RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${rc})")
endif()
foreach(f bin/hangtime share/hangtime/levels share/hangtime/cars.json share/hangtime/ads.json
          share/applications/hangtime.desktop share/icons/hicolor/scalable/apps/hangtime.svg)
  if(NOT EXISTS "${prefix}/${f}")
    message(FATAL_ERROR "the installed tree has no ${f}")
  endif()
endforeach()

function(play_from tree)
  set(elsewhere "${WORK_DIR}/elsewhere")
  file(MAKE_DIRECTORY "${elsewhere}")
  execute_process(COMMAND "${CMAKE_COMMAND}" -E env --unset=HT_CONTENT_DIR
                          "${tree}/bin/hangtime" --headless --scene GamePlay --seconds 2 --save "${elsewhere}/save.db"
                  WORKING_DIRECTORY "${elsewhere}" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0 OR NOT out MATCHES "scene \"GamePlay\"" OR NOT out MATCHES "intro shot" OR err MATCHES "hangtime:")
    message(FATAL_ERROR "${tree}/bin/hangtime did not play a level (exit ${rc}):\n${out}\n${err}")
  endif()
endfunction()

play_from("${prefix}")
file(RENAME "${prefix}" "${WORK_DIR}/moved")
play_from("${WORK_DIR}/moved")
file(REMOVE_RECURSE "${WORK_DIR}")
message(STATUS "installed and moved trees both found their content")
