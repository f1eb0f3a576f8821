set(libs kel_platform)
set(deps kel_sort kel_qsort kel_pkzip kel_pkarc kel_pak kel_lha)
# The scratch directories of the platform tests.
list(APPEND srcs ${CMAKE_CURRENT_SOURCE_DIR}/platform/temp_dir_support.cc)
