kinra_fuzz(brgdib SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/brgdib.cpp DEPS scene raster)
