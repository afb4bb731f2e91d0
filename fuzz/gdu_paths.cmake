kinra_fuzz(gdu_paths SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/gdu_paths.cpp DEPS gdiutils)
