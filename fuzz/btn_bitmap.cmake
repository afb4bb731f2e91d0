kinra_fuzz(btn_bitmap SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/btn_bitmap.cpp DEPS suite_runtime)
