kinra_fuzz(pm_styles SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/pm_styles.cpp DEPS printman)
