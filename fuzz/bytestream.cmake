kinra_fuzz(bytestream SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/bytestream.cpp DEPS udxutils)
