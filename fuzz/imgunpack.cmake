kinra_fuzz(imgunpack SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/imgunpack.cpp DEPS raster suite_runtime)
