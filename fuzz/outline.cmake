kinra_fuzz(outline SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/outline.cpp DEPS engine app_shell)
