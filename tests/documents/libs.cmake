set(libs kel_documents)
