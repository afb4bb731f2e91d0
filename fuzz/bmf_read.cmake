kinra_fuzz(bmf_read SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/bmf_read.cpp DEPS players)
