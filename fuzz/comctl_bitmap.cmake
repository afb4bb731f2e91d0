kinra_fuzz(comctl_bitmap SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/comctl_bitmap.cpp DEPS platform_comctl)
