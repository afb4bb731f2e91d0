kinra_fuzz(x11_selection SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/x11_selection.cpp DEPS platform_x11)
