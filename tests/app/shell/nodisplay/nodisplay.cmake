# cmake -DPROGRAM=<kinra3d> -DCONFIG=<folder> -P nodisplay.cmake
# Starts the program as a user starts it (a scene-less start, no switches)
# with DISPLAY naming a server that is not there, then with no DISPLAY: each
# start ends with 1 and says why.  The time-out only ends a program that
# would otherwise run on unseen.
file(REMOVE_RECURSE ${CONFIG})
file(MAKE_DIRECTORY ${CONFIG})
foreach(case "DISPLAY=:64999" "--unset=DISPLAY")
  if(case STREQUAL "--unset=DISPLAY")
    set(expected "DISPLAY is not set")
  else()
    set(expected "no window can be shown on the display :64999")
  endif()
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env ${case} KINRA3D_CONFIG=${CONFIG} ${PROGRAM}
    RESULT_VARIABLE status ERROR_VARIABLE said OUTPUT_QUIET TIMEOUT 120)
  if(NOT status STREQUAL "1")
    message(FATAL_ERROR "kinra3d with ${case} ended with '${status}' (said: ${said})")
  endif()
  string(FIND "${said}" "${expected}" at)
  if(at LESS 0)
    message(FATAL_ERROR "kinra3d with ${case} said '${said}', not '${expected}'")
  endif()
endforeach()
