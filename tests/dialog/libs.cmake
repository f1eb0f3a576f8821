set(libs kel_dialog kel_settings)
