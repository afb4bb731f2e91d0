kinra_fuzz(fm_native_outline SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/fm_native_outline.cpp DEPS fontman)
