kinra_fuzz(brgpath SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/brgpath.cpp DEPS scene)
