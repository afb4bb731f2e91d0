kinra_fuzz(resload_images SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/resload_images.cpp DEPS platform_user)
