kinra_fuzz(rasterstream SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/rasterstream.cpp DEPS raster suite_runtime)
