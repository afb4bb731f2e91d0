kinra_fuzz(x11_urilist SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/x11_urilist.cpp DEPS platform_x11)
