kinra_fuzz(mapchannel SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/mapchannel.cpp DEPS render)
