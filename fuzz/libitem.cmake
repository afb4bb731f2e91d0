kinra_fuzz(libitem SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/libitem.cpp DEPS scene app_edit)
