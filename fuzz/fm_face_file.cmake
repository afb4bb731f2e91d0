kinra_fuzz(fm_face_file SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/fm_face_file.cpp DEPS platform_gdi)
