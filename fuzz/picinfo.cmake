kinra_fuzz(picinfo SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/picinfo.cpp DEPS scene)
