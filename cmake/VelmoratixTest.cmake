# vx_add_test(<name> LABEL unit|widget|x11 SOURCES ... LIBS ...)
# One GoogleTest executable per call, registered with CTest under the given label.
function(vx_add_test name)
  cmake_parse_arguments(T "" "LABEL;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE vx_testsupport ${T_LIBS})
  add_test(NAME ${name} COMMAND ${name})
  set(env "VX_TEST_KIND=${T_LABEL}")
  set_tests_properties(${name} PROPERTIES LABELS ${T_LABEL} TIMEOUT ${T_TIMEOUT}
                       ENVIRONMENT "${env}")
endfunction()
