# Warnings on everywhere (errors with QUILLET_WERROR, as in CI); optional sanitizer builds (CI, scripts/tsan, scripts/fuzz).
add_compile_options(-Wall -Wextra -Wpedantic)
if(QUILLET_WERROR)
  add_compile_options(-Werror)
endif()

if(QUILLET_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

if(QUILLET_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

if(QUILLET_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "QUILLET_FUZZ needs clang (configure with CC=clang CXX=clang++)")
  endif()
  # Every library is instrumented for coverage; only the fuzz targets link libFuzzer's main.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# A compiler cache, when the machine has one, makes rebuilds across build folders cheap.
find_program(QUILLET_CCACHE ccache)
if(QUILLET_CCACHE)
  set(CMAKE_C_COMPILER_LAUNCHER ${QUILLET_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${QUILLET_CCACHE})
endif()
