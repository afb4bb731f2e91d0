kinra_fuzz(pm_records SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/pm_records.cpp DEPS printman)
