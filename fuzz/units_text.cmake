kinra_fuzz(units_text SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/units_text.cpp DEPS suite_controls)
