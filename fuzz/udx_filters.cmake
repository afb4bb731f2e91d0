kinra_fuzz(udx_filters SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/udx_filters.cpp DEPS udxutils)
