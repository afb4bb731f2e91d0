kinra_fuzz(avi_codecs SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/avi_codecs.cpp DEPS platform_vfw)
