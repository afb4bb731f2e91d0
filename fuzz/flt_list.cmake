kinra_fuzz(flt_list SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/flt_list.cpp DEPS filters platform_registry)
