kinra_fuzz(runtime_text SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/runtime_text.cpp DEPS suite_runtime)
