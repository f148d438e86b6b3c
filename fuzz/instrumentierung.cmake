# Flags for the fuzz build: every library of ours carries the fuzzer's coverage hooks and
# both sanitizers, so a fault in our code stops the run where it happens. Qt, libcurl and
# the C++ library stay as the system ships them.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "MELVORAD_FUZZ needs clang (libFuzzer): -DCMAKE_CXX_COMPILER=clang++")
endif()
set(MELVORAD_SANITIZER -fsanitize=address,undefined -fno-sanitize-recover=all)
add_compile_options(-fsanitize=fuzzer-no-link ${MELVORAD_SANITIZER} -fno-omit-frame-pointer)
add_link_options(${MELVORAD_SANITIZER})
