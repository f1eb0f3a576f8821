set(libs kel_settings)
