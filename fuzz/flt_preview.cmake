kinra_fuzz(flt_preview SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/flt_preview.cpp DEPS filters_ui)
