kinra_fuzz(shopitem SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/shopitem.cpp DEPS engine app_shell)
