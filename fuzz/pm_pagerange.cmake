kinra_fuzz(pm_pagerange SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/pm_pagerange.cpp DEPS printman)
