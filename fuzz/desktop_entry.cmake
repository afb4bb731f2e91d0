kinra_fuzz(desktop_entry SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/desktop_entry.cpp DEPS platform_registry)
