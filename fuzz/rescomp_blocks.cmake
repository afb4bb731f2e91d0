kinra_fuzz(rescomp_blocks SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/rescomp_blocks.cpp DEPS kinra_rescomp)
