kinra_fuzz(pathname SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/pathname.cpp DEPS suite_runtime)
