kinra_fuzz(envfog SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/envfog.cpp DEPS render)
