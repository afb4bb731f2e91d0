kinra_fuzz(paintbmp SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/paintbmp.cpp DEPS color_ui)
