kinra_fuzz(profile SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/profile.cpp DEPS platform_kernel)
