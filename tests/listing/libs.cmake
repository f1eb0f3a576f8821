set(libs kel_listing)
