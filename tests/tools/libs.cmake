set(libs kel_platform)
set(deps kel_sort kel_qsort kel_pkzip kel_pkarc kel_pak kel_lha)
