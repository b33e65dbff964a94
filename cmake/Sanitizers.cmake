# ZYKI_SANITIZE: AddressSanitizer and UndefinedBehaviorSanitizer on everything
# built here (clang or gcc), for the second build folder that scripts/test.sh
# runs the Linux tests in. Any report stops the program, so a test fails.
option(ZYKI_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(ZYKI_SANITIZE)
  set(zyki_sanitize_flags -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_compile_options(${zyki_sanitize_flags})
  add_link_options(-fsanitize=address,undefined)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    # The libFuzzer target needs coverage from the code it drives.
    add_compile_options(-fsanitize=fuzzer-no-link)
  endif()
endif()

# The sanitizer runtimes live in the executable that loads a plug-in, so a
# sanitized module has undefined symbols by design.
function(zyki_allow_sanitizer_symbols)
  if(NOT ZYKI_SANITIZE)
    return()
  endif()
  foreach(target ${ARGN})
    if(TARGET ${target})
      get_target_property(options ${target} LINK_OPTIONS)
      if(options)
        list(REMOVE_ITEM options -Wl,--no-undefined)
        set_target_properties(${target} PROPERTIES LINK_OPTIONS "${options}")
      endif()
    endif()
  endforeach()
endfunction()
