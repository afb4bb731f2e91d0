kinra_fuzz(scnstream SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/scnstream.cpp DEPS scene app_edit)
