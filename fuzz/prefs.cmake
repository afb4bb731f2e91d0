kinra_fuzz(prefs SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/prefs.cpp DEPS scene)
