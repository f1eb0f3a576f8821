set(libs kel_config)
