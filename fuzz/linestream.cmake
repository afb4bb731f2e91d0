kinra_fuzz(linestream SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/linestream.cpp DEPS mac)
