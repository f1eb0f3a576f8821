set(libs kel_platform kel_archive_support)
set(deps kel_sort kel_qsort kel_pkzip kel_pkarc kel_pak kel_lha)
