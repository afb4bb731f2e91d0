kinra_fuzz(mfc_archive SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/mfc_archive.cpp DEPS platform_mfc)
