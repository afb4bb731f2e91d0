kinra_fuzz(pm_layouts SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/pm_layouts.cpp DEPS printman printman_ui)
