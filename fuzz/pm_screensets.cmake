kinra_fuzz(pm_screensets SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/pm_screensets.cpp DEPS printman_ui)
