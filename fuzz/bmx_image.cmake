kinra_fuzz(bmx_image SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/bmx_image.cpp DEPS bmx)
