kinra_fuzz(x11_png SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/x11_png.cpp DEPS platform_x11)
