kinra_fuzz(riff SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/riff.cpp DEPS platform_mmio)
