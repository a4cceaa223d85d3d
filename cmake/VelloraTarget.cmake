# vellora_warnings(target): the project's warning set on one target.
function(vellora_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
  if(VELLORA_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  if(VELLORA_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # GCC's flow analysis sees uninitialised reads in instrumented library code (std::regex, std::function).
    target_compile_options(${target} PRIVATE -Wno-maybe-uninitialized)
  endif()
endfunction()

# vellora_layer_library(name dir): a static library of every .cpp below dir.
# Globbing keeps the layer's file list in one place: the tree itself.
function(vellora_layer_library name dir)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${dir}/*.cpp")
  if(NOT sources)
    set(placeholder "${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp")
    file(WRITE "${placeholder}" "// ${name} has no sources yet\n")
    set(sources "${placeholder}")
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}")
  vellora_warnings(${name})
endfunction()
