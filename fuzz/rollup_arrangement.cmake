kinra_fuzz(rollup_arrangement SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/rollup_arrangement.cpp DEPS suite_ui)
