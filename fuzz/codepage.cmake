kinra_fuzz(codepage SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/codepage.cpp DEPS platform_base)
