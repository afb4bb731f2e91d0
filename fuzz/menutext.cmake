kinra_fuzz(menutext SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/menutext.cpp DEPS suite_runtime)
