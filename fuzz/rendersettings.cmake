kinra_fuzz(rendersettings SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/rendersettings.cpp DEPS render)
