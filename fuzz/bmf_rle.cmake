kinra_fuzz(bmf_rle SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/bmf_rle.cpp DEPS players)
