kinra_fuzz(pseps SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/pseps.cpp DEPS psengine)
