kinra_fuzz(about_text SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/about_text.cpp DEPS suite_runtime)
