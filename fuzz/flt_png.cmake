find_package(PNG)
if(PNG_FOUND)
  kinra_fuzz(flt_png SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/flt_png.cpp DEPS PNG::PNG)
endif()
