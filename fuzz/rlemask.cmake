kinra_fuzz(rlemask SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/rlemask.cpp DEPS raster)
