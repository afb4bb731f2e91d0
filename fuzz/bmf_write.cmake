kinra_fuzz(bmf_write SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/bmf_write.cpp DEPS players)
