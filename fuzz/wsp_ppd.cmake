kinra_fuzz(wsp_ppd SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/wsp_ppd.cpp DEPS platform_winspool)
