kinra_fuzz(dlgtemplate SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/dlgtemplate.cpp DEPS platform_user)
