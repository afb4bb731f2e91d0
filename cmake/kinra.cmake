# Shared build settings and the helpers every folder uses.

set(KINRA_WARNINGS -Wall -Wextra -Wno-unused-parameter -Wno-missing-field-initializers)

if(KINRA_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# kinra_library(<target> DEPS <targets...> [EXTRA <libs...>])
# One static library per folder, made of every .cpp directly in the folder.
function(kinra_library target)
  cmake_parse_arguments(K "" "" "DEPS;EXTRA" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(srcs)
    add_library(${target} STATIC ${srcs})
    target_compile_options(${target} PRIVATE ${KINRA_WARNINGS} ${KINRA_COVERAGE})
    target_link_libraries(${target} PUBLIC ${K_DEPS} ${K_EXTRA})
    if(TARGET kinra_lib_pch)
      target_precompile_headers(${target} REUSE_FROM kinra_lib_pch)
    endif()
  else()
    add_library(${target} INTERFACE)
    target_link_libraries(${target} INTERFACE ${K_DEPS} ${K_EXTRA})
  endif()
endfunction()

# kinra_test(<target> DEPS <targets...>)
# One GoogleTest binary per test folder, made of every .cpp in it.
function(kinra_test target)
  cmake_parse_arguments(K "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT srcs)
    # A test folder that holds no tests yet: an empty binary keeps the
    # folder's own settings valid.
    set(srcs ${CMAKE_CURRENT_BINARY_DIR}/${target}_empty.cpp)
    file(WRITE ${srcs} "// no tests yet\n")
  endif()
  add_executable(${target} ${srcs})
  target_compile_options(${target} PRIVATE ${KINRA_WARNINGS})
  target_link_libraries(${target} PRIVATE ${K_DEPS} kinra_testsupport GTest::gtest GTest::gtest_main)
  if(TARGET kinra_test_pch)
    target_precompile_headers(${target} REUSE_FROM kinra_test_pch)
  endif()
  if(TARGET kinra_resources)
    add_dependencies(${target} kinra_resources)
  endif()
  if(KINRA_TEST_PER_CASE)
    gtest_discover_tests(${target}
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
      PROPERTIES ENVIRONMENT "KINRA3D_RESDIR=${KINRA_RESOURCE_DIR}"
      DISCOVERY_TIMEOUT 60)
  else()
    # The whole binary is one test: starting a sanitized binary costs about
    # as much as most of its tests, so one process per binary keeps the
    # suite quick on a small machine.  A failure names its test case in the
    # binary's output (ctest --output-on-failure).
    add_test(NAME ${target} COMMAND ${target} --gtest_brief=1 WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    set_tests_properties(${target} PROPERTIES ENVIRONMENT "KINRA3D_RESDIR=${KINRA_RESOURCE_DIR}")
  endif()
endfunction()

# kinra_ship_filters(<target> <plug-in>...)
# Puts the named filter plug-ins in filters/ beside the target's binary, as
# the program ships them (it loads them from there).  The copy is a target of its own that runs on every build, so a
# change to a plug-in alone reaches the copy without the binary relinking.
function(kinra_ship_filters target)
  set(copies)
  foreach(plugin ${ARGN})
    list(APPEND copies COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:${plugin}>
         $<TARGET_FILE_DIR:${target}>/filters/)
  endforeach()
  add_custom_target(${target}_filters
    COMMAND ${CMAKE_COMMAND} -E make_directory $<TARGET_FILE_DIR:${target}>/filters
    ${copies}
    DEPENDS ${ARGN}
    VERBATIM)
  add_dependencies(${target} ${target}_filters)
endfunction()

if(KINRA_FUZZ)
  # The sanitizers for everything; the fuzzer's coverage instrumentation only
  # for the libraries (the code the fuzz targets reach) and the fuzz targets
  # themselves: the tests never read it, and it costs about a fifth of every
  # compile.  The fuzzer's main only in the fuzz targets.
  set(KINRA_COVERAGE -fsanitize=fuzzer-no-link)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -gline-tables-only -O1)
  add_link_options(-fsanitize=address,undefined)
endif()

# Linking the sanitized test binaries is a large part of the build: lld does
# it several times faster than the default linker, so clang uses it when the
# machine has it (scripts/setup installs it).
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND NOT KINRA_NO_LLD)
  find_program(KINRA_LLD ld.lld)
  if(KINRA_LLD)
    add_link_options(-fuse-ld=lld)
  endif()
endif()

# The standard headers most library sources include, parsed once for all the
# libraries instead of in every compile (C++20's <algorithm> and <string>
# cost about a second each time).  Every library reuses this one
# precompiled header, so they all share its compile options, as they do:
# the options are set for the whole tree, and kinra_library adds the same
# warnings and coverage flags to each.
option(KINRA_LIB_PCH "Precompile the common standard headers once for all libraries" ON)
function(kinra_make_lib_pch)
  if(NOT KINRA_LIB_PCH OR TARGET kinra_lib_pch)
    return()
  endif()
  set(unit ${CMAKE_BINARY_DIR}/kinra_lib_pch.cpp)
  if(NOT EXISTS ${unit})
    file(WRITE ${unit} "// The unit that builds the libraries' shared precompiled header.\n")
  endif()
  add_library(kinra_lib_pch STATIC ${unit})
  target_compile_options(kinra_lib_pch PRIVATE ${KINRA_WARNINGS} ${KINRA_COVERAGE})
  target_precompile_headers(kinra_lib_pch PRIVATE
    <algorithm> <cmath> <cstdint> <cstdio> <cstdlib> <cstring> <memory> <new> <string> <vector>)
endfunction()
kinra_make_lib_pch()

# kinra_test_subfolders()
# Adds every sub-folder of the current test folder that has a CMakeLists.txt
# (one more test binary each), so that one library's tests can be split.
function(kinra_test_subfolders)
  file(GLOB dirs LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(dir ${dirs})
    if(IS_DIRECTORY ${dir} AND EXISTS ${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()

# kinra_place_resources(<executable>)
# Copies the resource library next to the executable, the first folder
# start-up looks for it in, whenever the library changes.
function(kinra_place_resources target)
  set(file ${CMAKE_CURRENT_BINARY_DIR}/K3DIntl.dll)
  add_custom_command(
    OUTPUT ${file}
    COMMAND ${CMAKE_COMMAND} -E copy ${KINRA_RESOURCE_FILE} ${file}
    DEPENDS ${KINRA_RESOURCE_FILE} kinra_resources
    COMMENT "Placing K3DIntl.dll next to ${target}"
    VERBATIM)
  # The colour library's shipped data files go beside it: its first start
  # copies them from the resource library's folder.
  set(files ${file})
  file(GLOB palettes CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/palettes/*)
  foreach(source ${palettes})
    get_filename_component(name ${source} NAME)
    add_custom_command(
      OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${name}
      COMMAND ${CMAKE_COMMAND} -E copy_if_different ${source} ${CMAKE_CURRENT_BINARY_DIR}/${name}
      DEPENDS ${source}
      VERBATIM)
    list(APPEND files ${CMAKE_CURRENT_BINARY_DIR}/${name})
  endforeach()
  # The manual goes beside it as well, in help/.
  file(GLOB help_pages CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/help/*)
  foreach(source ${help_pages})
    get_filename_component(name ${source} NAME)
    add_custom_command(
      OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/help/${name}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/help
      COMMAND ${CMAKE_COMMAND} -E copy_if_different ${source} ${CMAKE_CURRENT_BINARY_DIR}/help/${name}
      DEPENDS ${source}
      VERBATIM)
    list(APPEND files ${CMAKE_CURRENT_BINARY_DIR}/help/${name})
  endforeach()
  add_custom_target(${target}_resource_copy DEPENDS ${files})
  add_dependencies(${target} ${target}_resource_copy)
endfunction()
