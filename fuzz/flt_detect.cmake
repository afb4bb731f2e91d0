kinra_fuzz(flt_detect SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/flt_detect.cpp DEPS filters)
