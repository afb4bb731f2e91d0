kinra_fuzz(scenedoc_native SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/scenedoc_native.cpp DEPS app_shell)
