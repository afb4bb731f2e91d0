kinra_fuzz(colourprofile SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/colourprofile.cpp DEPS color)
