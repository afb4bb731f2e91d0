kinra_fuzz(wave SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/wave.cpp DEPS platform_user)
