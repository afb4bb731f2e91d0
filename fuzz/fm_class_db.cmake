kinra_fuzz(fm_class_db SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/fm_class_db.cpp DEPS fontman)
