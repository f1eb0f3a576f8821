set(libs kel_platform)
