# Warnings on everywhere (errors with QUILLET_WERROR, as in CI); optional sanitizer builds (CI, scripts/tsan, scripts/fuzz).
add_compile_options(-Wall -Wextra -Wpedantic)
if(QUILLET_WERROR)
  add_compile_options(-Werror)
endif()

# Hardening, as Debian builds its packages: a stack protector, read-only relocations bound at
# start-up, position-independent executables, and fortified libc calls where the compiler
# optimises (the checks need it). Sanitizer builds leave fortification out: their own
# interceptors check the same calls more precisely.
add_compile_options(-fstack-protector-strong)
add_link_options(LINKER:-z,relro LINKER:-z,now)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
include(CheckPIESupported)
check_pie_supported(LANGUAGES C CXX)
if(NOT QUILLET_SANITIZE AND NOT QUILLET_TSAN AND NOT QUILLET_FUZZ)
  add_compile_definitions($<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:_FORTIFY_SOURCE=2>)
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
