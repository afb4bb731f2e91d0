kinra_fuzz(rescolours SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/rescolours.cpp DEPS psengine)
