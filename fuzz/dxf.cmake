kinra_fuzz(dxf SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/dxf.cpp DEPS scene)
