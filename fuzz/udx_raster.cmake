kinra_fuzz(udx_raster SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/udx_raster.cpp DEPS udxutils)
