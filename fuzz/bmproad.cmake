kinra_fuzz(bmproad SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/bmproad.cpp DEPS raster suite_runtime platform_registry)
