set(libs kel_run)
# The process tests run the built program with its helpers.
set(deps kel_lst kel_sort kel_qsort kel_pkzip)
