kinra_fuzz(ole_present SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/ole_present.cpp DEPS players platform_ole)
