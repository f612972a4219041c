# The test build runs under AddressSanitizer and UndefinedBehaviorSanitizer;
# the thread tests get a build of their own under ThreadSanitizer.
# The fuzz build instruments every library for libFuzzer's coverage feedback as well;
# only the fuzz targets themselves link libFuzzer's main.
if(QV_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "QV_FUZZ needs clang: configure with CC=clang CXX=clang++")
  endif()
  set(QV_SANITIZE "address,undefined")
  # Optimised a little, as libFuzzer advises: the jitter reader's target rips a whole small
  # disc per input, some forty times slower unoptimised.
  add_compile_options(-fsanitize=fuzzer-no-link -O1)
endif()
if(QV_SANITIZE)
  string(REPLACE "," ";" _qv_sanitizers "${QV_SANITIZE}")
  set(_qv_flags "-fsanitize=${QV_SANITIZE}" -fno-omit-frame-pointer -g)
  if("undefined" IN_LIST _qv_sanitizers)
    list(APPEND _qv_flags -fno-sanitize-recover=undefined)
  endif()
  add_compile_options(${_qv_flags})
  add_link_options("-fsanitize=${QV_SANITIZE}")
endif()
