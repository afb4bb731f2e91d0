kinra_fuzz(bmx_list SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/bmx_list.cpp DEPS bmx)
