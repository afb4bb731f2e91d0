kinra_fuzz(opendlg_query SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/opendlg_query.cpp DEPS suite_ui)
