kinra_fuzz(fm_subst_file SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/fm_subst_file.cpp DEPS fontman)
