kinra_fuzz(wmf_play SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/wmf_play.cpp DEPS players)
