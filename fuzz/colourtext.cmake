kinra_fuzz(colourtext SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/colourtext.cpp DEPS color)
