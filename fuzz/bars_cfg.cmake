kinra_fuzz(bars_cfg SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/bars_cfg.cpp DEPS suite_ui)
