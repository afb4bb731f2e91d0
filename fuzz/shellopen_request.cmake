kinra_fuzz(shellopen_request SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/shellopen_request.cpp)
