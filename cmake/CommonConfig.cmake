# One target that carries the language standard, the warnings and the defines
# for every target of the project.
add_library(dorventa_common INTERFACE)
target_compile_features(dorventa_common INTERFACE cxx_std_20)
set(CMAKE_CXX_EXTENSIONS OFF)
target_compile_options(dorventa_common INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
  -Wnon-virtual-dtor -Wold-style-cast -Wcast-align -Woverloaded-virtual
  -Werror)
target_compile_definitions(dorventa_common INTERFACE _FILE_OFFSET_BITS=64)
if(DORVENTA_SANITIZE)
  target_compile_options(dorventa_common INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(dorventa_common INTERFACE -fsanitize=address,undefined)
endif()
if(DORVENTA_BUILD_FUZZERS)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "The fuzz harnesses need clang: configure with -DCMAKE_CXX_COMPILER=clang++")
  endif()
  # Everything gets libFuzzer's coverage hooks and both sanitizers; only the
  # harnesses link libFuzzer's main (fuzz/CMakeLists.txt).
  target_compile_options(dorventa_common INTERFACE
    -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(dorventa_common INTERFACE -fsanitize=address,undefined)
  # Small stream buffers: the same code, many more buffer ends per input, and no
  # large allocation per run, which the address sanitizer makes slow.
  set(DORVENTA_FUZZ_STREAM_BUFFER 8192 CACHE STRING "Stream buffer size of the fuzz build (at least 8192)")
  target_compile_definitions(dorventa_common INTERFACE
    DORVENTA_STREAM_BUFFER_SIZE=${DORVENTA_FUZZ_STREAM_BUFFER})
endif()
