kinra_fuzz(text_faces SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/text_faces.cpp DEPS scene app_edit)
