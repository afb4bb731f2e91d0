kinra_fuzz(x11_wmprops SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/x11_wmprops.cpp DEPS platform_x11)
