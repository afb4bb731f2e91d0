# cmake -DPROGRAM=<kinra3d> -DCONFIG=<folder> -P checkconnections.cmake
# Runs the program's connection check headless in a fresh configuration
# folder and fails on its non-zero exit.
file(REMOVE_RECURSE ${CONFIG})
file(MAKE_DIRECTORY ${CONFIG})
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY KINRA3D_CONFIG=${CONFIG} ${PROGRAM} --check-connections
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "kinra3d --check-connections ended with ${status}")
endif()
