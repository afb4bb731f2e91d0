kinra_fuzz(x11_dpi SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/x11_dpi.cpp DEPS platform_x11)
