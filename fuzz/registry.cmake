kinra_fuzz(registry SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/registry.cpp DEPS platform_registry)
