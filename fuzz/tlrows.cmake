kinra_fuzz(tlrows SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/tlrows.cpp DEPS app_edit scene render engine)
