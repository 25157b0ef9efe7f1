# Shared libraries that start-up does not need are opened on the program's first call into
# them: the program links a stand-in of each, made at build time from the library's
# exported functions (cmake/lazy/make_lazy_stub.py, src/platform/lazy).
#
# vx_lazy_library(<target> LIBRARIES <file or library target>...
#                 [FROM <imported target>] [OPEN <file>] [HEADERS <file>...]
#                 [ERROR_TYPES <type>...] [WARM_UP <name>...])
#
# <target> is linked in place of the libraries. FROM passes on an imported target's include
# folders and compile options without its libraries. OPEN names the file to open instead of
# the library's SONAME. HEADERS are the headers that declare the functions: those declared
# to return a number, or one of the ERROR_TYPES (error records returned by value), return -1
# instead of 0 when the library cannot be opened, so that their callers see an error.
# WARM_UP names (as in libavcodec, without folder or suffix) the libraries that the GUI
# thread may call first, such as those a click that probes a movie reaches:
# lazy::warmUp() opens them on a worker once start-up is over.
#
# Stand-ins exist for x86-64; elsewhere, or with VELMORATIX_LAZY_LIBRARIES off, the target
# links the libraries themselves.
option(VELMORATIX_LAZY_LIBRARIES "Open the libraries start-up does not need on first use" ON)
if(VELMORATIX_LAZY_LIBRARIES AND CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
  set(VX_LAZY_STUBS ON)
  enable_language(ASM)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
else()
  set(VX_LAZY_STUBS OFF)
endif()

function(vx_lazy_library target)
  cmake_parse_arguments(L "" "FROM;OPEN" "LIBRARIES;HEADERS;ERROR_TYPES;WARM_UP" ${ARGN})
  if(NOT VX_LAZY_STUBS)
    add_library(${target} INTERFACE)
    target_link_libraries(${target} INTERFACE ${L_FROM} ${L_LIBRARIES})
    return()
  endif()
  add_library(${target} STATIC)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/${target}_stubs)
  file(MAKE_DIRECTORY ${dir})
  set(script ${PROJECT_SOURCE_DIR}/cmake/lazy/make_lazy_stub.py)
  foreach(lib IN LISTS L_LIBRARIES)
    if(TARGET ${lib})
      set(file $<TARGET_FILE:${lib}>)
      set(ident ${lib})
    else()
      set(file ${lib})
      get_filename_component(ident ${lib} NAME_WE)
    endif()
    string(MAKE_C_IDENTIFIER ${ident} ident)
    set(open)
    if(L_OPEN)
      set(open --open ${L_OPEN})
    endif()
    set(headers)
    if(L_HEADERS)
      set(headers --headers ${L_HEADERS})
    endif()
    if(L_ERROR_TYPES)
      list(APPEND headers --error-types ${L_ERROR_TYPES})
    endif()
    if(ident IN_LIST L_WARM_UP)
      list(APPEND headers --warm-up)
    endif()
    add_custom_command(
      OUTPUT ${dir}/${ident}.S ${dir}/${ident}.cpp
      COMMAND Python3::Interpreter ${script} --library ${file} --id ${ident}
              --asm ${dir}/${ident}.S --table ${dir}/${ident}.cpp ${open} ${headers}
      DEPENDS ${script} ${lib} ${L_HEADERS}
      COMMENT "Making the stand-in of ${ident}"
      VERBATIM)
    target_sources(${target} PRIVATE ${dir}/${ident}.S ${dir}/${ident}.cpp)
    set_source_files_properties(${dir}/${ident}.cpp PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endforeach()
  target_link_libraries(${target} PUBLIC vx_lazy)
  if(L_FROM)
    target_include_directories(${target} SYSTEM INTERFACE
      $<TARGET_PROPERTY:${L_FROM},INTERFACE_INCLUDE_DIRECTORIES>)
    target_compile_options(${target} INTERFACE
      $<TARGET_PROPERTY:${L_FROM},INTERFACE_COMPILE_OPTIONS>)
  endif()
endfunction()
