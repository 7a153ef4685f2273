# The passphrase benchmark compares against OpenSSL's PBKDF2; only the
# benchmark links it, never the library.
find_package(OpenSSL REQUIRED)
target_link_libraries(bench_${_name} PRIVATE OpenSSL::Crypto)
