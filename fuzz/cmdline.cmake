kinra_fuzz(cmdline SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/cmdline.cpp DEPS platform_mfc)
