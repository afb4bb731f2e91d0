kinra_fuzz(palette SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/palette.cpp DEPS color)
