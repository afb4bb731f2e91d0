kinra_fuzz(pm_tplfile SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/pm_tplfile.cpp DEPS printman)
