kinra_fuzz(avi SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/avi.cpp DEPS scene)
