kinra_fuzz(psproclib SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/psproclib.cpp DEPS psengine)
