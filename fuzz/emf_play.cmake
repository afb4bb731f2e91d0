kinra_fuzz(emf_play SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/emf_play.cpp DEPS players)
