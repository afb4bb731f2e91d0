kinra_fuzz(gdi_input SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/gdi_input.cpp DEPS platform_gdi)
