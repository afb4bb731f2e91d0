kinra_fuzz(udxpaths SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/udxpaths.cpp DEPS udxutils)
