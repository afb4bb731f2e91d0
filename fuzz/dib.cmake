kinra_fuzz(dib SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/dib.cpp DEPS suite_runtime)
