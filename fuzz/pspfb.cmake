kinra_fuzz(pspfb SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/pspfb.cpp DEPS psengine)
