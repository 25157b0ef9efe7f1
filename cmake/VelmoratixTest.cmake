# vx_add_test(<name> LABEL unit|widget|x11 [WITHOUT_WIDGETS] SOURCES ... LIBS ...)
# One GoogleTest executable per call, registered with CTest under the given label.
# WITHOUT_WIDGETS: the test runs on a QGuiApplication and links no Qt Widgets.
function(vx_add_test name)
  cmake_parse_arguments(T "WITHOUT_WIDGETS" "LABEL;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  add_executable(${name} ${T_SOURCES})
  if(T_WITHOUT_WIDGETS)
    target_link_libraries(${name} PRIVATE vx_testsupport_gui ${T_LIBS})
  else()
    target_link_libraries(${name} PRIVATE vx_testsupport ${T_LIBS})
  endif()
  add_test(NAME ${name} COMMAND ${name})
  set(env "VX_TEST_KIND=${T_LABEL}")
  set_tests_properties(${name} PROPERTIES LABELS ${T_LABEL} TIMEOUT ${T_TIMEOUT}
                       ENVIRONMENT "${env}")
endfunction()
