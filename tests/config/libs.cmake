set(libs kel_config)
# The scratch directories of the platform tests.
list(APPEND srcs ${CMAKE_CURRENT_SOURCE_DIR}/platform/temp_dir_support.cc)
