kinra_fuzz(bmx_read SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/bmx_read.cpp DEPS bmx)
