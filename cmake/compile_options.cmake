# One set of compile options for every target of ours. The warnings are the
# same everywhere; VELQUIN_WERROR (on in CI builds) makes them errors.
# velquin_apply_compile_options(<dir>) gives them to every target defined in
# <dir> and below, so that no target is left out; imported and interface
# targets keep their own.
option(VELQUIN_WERROR "Treat compiler warnings as errors (CI builds)" OFF)

# Not under sanitizers: their instrumentation gives GCC false
# maybe-uninitialized findings inside Boost's own headers.
set(velquin_werror "")
if(VELQUIN_WERROR AND NOT VELQUIN_SANITIZE)
  set(velquin_werror -Werror)
endif()

add_library(velquin_compile_options INTERFACE)
target_compile_options(velquin_compile_options INTERFACE
  -Wall -Wextra -Wpedantic
  $<$<COMPILE_LANGUAGE:CXX>:-Wnon-virtual-dtor -Woverloaded-virtual>
  ${velquin_werror})

function(velquin_apply_compile_options directory)
  get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
      set_property(TARGET ${target} APPEND PROPERTY COMPILE_OPTIONS
        $<TARGET_PROPERTY:velquin_compile_options,INTERFACE_COMPILE_OPTIONS>)
    endif()
  endforeach()
  get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    velquin_apply_compile_options(${subdirectory})
  endforeach()
endfunction()
