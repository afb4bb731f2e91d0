kinra_fuzz(flt_bmp SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/flt_bmp.cpp)
