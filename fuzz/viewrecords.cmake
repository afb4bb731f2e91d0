kinra_fuzz(viewrecords SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/viewrecords.cpp DEPS scene app_edit render)
