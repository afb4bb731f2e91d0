kinra_fuzz(psdsc SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/psdsc.cpp DEPS psengine)
