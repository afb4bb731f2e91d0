kinra_fuzz(menutemplate SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/menutemplate.cpp DEPS platform_user)
