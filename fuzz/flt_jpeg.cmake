find_package(JPEG)
if(JPEG_FOUND)
  kinra_fuzz(flt_jpeg SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/flt_jpeg.cpp DEPS JPEG::JPEG)
endif()
