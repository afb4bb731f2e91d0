kinra_fuzz(resfile SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/resfile.cpp DEPS platform_resource)
