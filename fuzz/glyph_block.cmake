kinra_fuzz(glyph_block SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/glyph_block.cpp DEPS engine)
