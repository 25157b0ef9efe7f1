# vx_add_test(<name> LABEL unit|widget|x11 [WITHOUT_WIDGETS] [HEAVY] [CORES n] [TIMEOUT s]
#             [OWN_REGIONS] SOURCES ... LIBS ...)
# A GoogleTest program registered with CTest under the given label.
# WITHOUT_WIDGETS: the test runs on a QGuiApplication and links no Qt Widgets.
# HEAVY: the program keeps several cores busy for a long stretch (encoding movies, reading
# speech). At most two such programs run at once: each takes one of the two slots of the
# "heavy" resource for its run. They start before the light ones, which fill the cores left
# around them.
# CORES: the program runs on n cores of its own, so that encoders and decoders whose thread
# count is not under test start n threads, not one per core of the machine. CTest hands
# them out from the "cores" resource, one slot per core of the machine, so no two such
# programs running at once share a core; the test main holds the program to the cores it
# was handed. CTest also counts it as n processors.
# OWN_REGIONS: the program makes the regions it runs in itself (see below), as on a machine
# that has none: for the test of that making.
#
# Each test compiles the same Qt and GoogleTest headers before its own code, so the test
# programs of one folder that share a label, a kind of application and the services object
# are compiled and linked as one executable. Each program still runs as its own process,
# with only the tests of its own files (VX_TEST_FILES, read by the test main), its own
# timeout and environment. <name> is an interface target: give it definitions and include
# folders with the INTERFACE keyword, and dependencies with add_dependencies().
# The resources CTest hands out (see HEAVY and CORES), read by every ctest run of this
# build. The cores are numbered 0 … n-1; the test main takes core k as the k-th of those
# it may use. There are at least as many as the program asking most wants, so that it
# also runs on a machine with fewer cores (sharing them, as there is no other way).
cmake_host_system_information(RESULT VX_MACHINE_CORES QUERY NUMBER_OF_LOGICAL_CORES)
set(CTEST_RESOURCE_SPEC_FILE ${PROJECT_BINARY_DIR}/test-resources.json)
function(_vx_write_test_resources)
  get_property(wanted GLOBAL PROPERTY VX_TEST_MOST_CORES)
  set(count ${VX_MACHINE_CORES})
  if(wanted AND wanted GREATER count)
    set(count ${wanted})
  endif()
  set(cores)
  math(EXPR last "${count} - 1")
  foreach(core RANGE ${last})
    list(APPEND cores "{\"id\": \"${core}\", \"slots\": 1}")
  endforeach()
  list(JOIN cores ", " cores)
  file(WRITE ${CTEST_RESOURCE_SPEC_FILE}
    "{\"version\": {\"major\": 1, \"minor\": 0}, \"local\": [{\"cores\": [${cores}], "
    "\"heavy\": [{\"id\": \"0\", \"slots\": 2}]}]}\n")
endfunction()
_vx_write_test_resources()

# The regions other than C that tests run in (test::SessionRegion): a machine may have none
# installed, and localedef takes seconds to make one, more on a busy machine, so they are
# made once here rather than by every test program that asks for one. LOCPATH names their
# folder first for every test; the C library still finds the system's own locales after it.
# Without localedef or the locales' sources nothing is made, and a test makes its own or
# skips, as before.
set(VX_TEST_LOCALES ${PROJECT_BINARY_DIR}/test-locales)
find_program(VX_LOCALEDEF localedef)
if(VX_LOCALEDEF)
  set(made)
  foreach(region en_US de_DE)
    # localedef also answers 1 for a warning about a locale it did write.
    add_custom_command(OUTPUT ${VX_TEST_LOCALES}/${region}.stamp
      COMMAND sh -c "\"$0\" -i ${region} -f UTF-8 \"$1\" >/dev/null 2>&1 || true"
              ${VX_LOCALEDEF} ${VX_TEST_LOCALES}/${region}.UTF-8
      COMMAND ${CMAKE_COMMAND} -E touch ${VX_TEST_LOCALES}/${region}.stamp
      COMMENT "Making the ${region}.UTF-8 region for the tests" VERBATIM)
    list(APPEND made ${VX_TEST_LOCALES}/${region}.stamp)
  endforeach()
  add_custom_target(vx_test_locales ALL DEPENDS ${made})
endif()

function(vx_add_test name)
  cmake_parse_arguments(T "WITHOUT_WIDGETS;HEAVY;OWN_REGIONS" "LABEL;TIMEOUT;CORES" "SOURCES;LIBS"
                        ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
  string(REPLACE "/" "_" group "tests_${folder}_${T_LABEL}")
  if(T_WITHOUT_WIDGETS)
    string(APPEND group "_gui")
  endif()
  # A program with the services object for its whole run keeps apart from one without.
  if(vx_app_services_env IN_LIST T_LIBS)
    string(APPEND group "_services")
  endif()

  add_library(${name} INTERFACE)
  set(files)
  foreach(source IN LISTS T_SOURCES)
    get_filename_component(path ${source} ABSOLUTE)
    set_property(DIRECTORY APPEND PROPERTY VX_TEST_SOURCES_${group} ${path})
    if(path MATCHES "\\.cpp$")
      file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR}/tests ${path})
      list(APPEND files ${relative})
    endif()
  endforeach()
  set_property(DIRECTORY APPEND PROPERTY VX_TEST_LIBS_${group} ${T_LIBS})
  set_property(DIRECTORY APPEND PROPERTY VX_TEST_MEMBERS_${group} ${name})
  get_property(groups DIRECTORY PROPERTY VX_TEST_GROUPS)
  if(NOT group IN_LIST groups)
    set_property(DIRECTORY APPEND PROPERTY VX_TEST_GROUPS ${group})
    set_property(DIRECTORY PROPERTY VX_TEST_WITHOUT_WIDGETS_${group} ${T_WITHOUT_WIDGETS})
  endif()
  get_property(scheduled DIRECTORY PROPERTY VX_TEST_GROUPS_SCHEDULED)
  if(NOT scheduled)
    set_property(DIRECTORY PROPERTY VX_TEST_GROUPS_SCHEDULED ON)
    cmake_language(DEFER CALL _vx_make_test_executables)
  endif()

  list(JOIN files "," files)
  set_property(TARGET ${name} PROPERTY VX_TEST_EXECUTABLE ${group})
  set_property(TARGET ${name} PROPERTY VX_TEST_FILES ${files})
  add_test(NAME ${name} COMMAND ${group})
  set_tests_properties(${name} PROPERTIES LABELS ${T_LABEL} TIMEOUT ${T_TIMEOUT}
                       ENVIRONMENT "VX_TEST_KIND=${T_LABEL};VX_TEST_FILES=${files}")
  if(NOT T_OWN_REGIONS)
    set_tests_properties(${name} PROPERTIES
                         ENVIRONMENT_MODIFICATION "LOCPATH=path_list_prepend:${VX_TEST_LOCALES}")
  endif()
  set(resources)
  if(T_CORES)
    set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT "VX_TEST_CORES=${T_CORES}")
    set_tests_properties(${name} PROPERTIES PROCESSORS ${T_CORES})
    foreach(core RANGE 1 ${T_CORES})
      list(APPEND resources cores:1)
    endforeach()
    get_property(most GLOBAL PROPERTY VX_TEST_MOST_CORES)
    if(NOT most OR T_CORES GREATER most)
      set_property(GLOBAL PROPERTY VX_TEST_MOST_CORES ${T_CORES})
      _vx_write_test_resources()
    endif()
  endif()
  if(T_HEAVY)
    list(APPEND resources heavy:1)
    # The cost only orders a run without timings of its own, as on a fresh build.
    set_tests_properties(${name} PROPERTIES COST 1000)
  endif()
  if(resources)
    # One group: the slots of distinct cores, taken together for the whole run.
    list(JOIN resources "," resources)
    set_tests_properties(${name} PROPERTIES RESOURCE_GROUPS ${resources})
  endif()
endfunction()

# vx_add_test_run(<name> OF <test> [LABEL l] [TIMEOUT s] [ENVIRONMENT var=value...])
# One more run of an existing test's files, under another name and environment.
function(vx_add_test_run name)
  cmake_parse_arguments(R "" "OF;LABEL;TIMEOUT" "ENVIRONMENT" ${ARGN})
  get_property(executable TARGET ${R_OF} PROPERTY VX_TEST_EXECUTABLE)
  get_property(files TARGET ${R_OF} PROPERTY VX_TEST_FILES)
  get_test_property(${R_OF} LABELS label)
  get_test_property(${R_OF} TIMEOUT timeout)
  if(R_LABEL)
    set(label ${R_LABEL})
  endif()
  if(R_TIMEOUT)
    set(timeout ${R_TIMEOUT})
  endif()
  add_test(NAME ${name} COMMAND ${executable})
  set_tests_properties(${name} PROPERTIES LABELS ${label} TIMEOUT ${timeout}
    ENVIRONMENT "VX_TEST_KIND=${label};VX_TEST_FILES=${files};${R_ENVIRONMENT}")
  # A run of a heavy program is as heavy, and held to as many cores.
  get_test_property(${R_OF} ENVIRONMENT environment)
  foreach(setting IN LISTS environment)
    if(setting MATCHES "^VX_TEST_CORES=")
      set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT ${setting})
    endif()
  endforeach()
  foreach(property RESOURCE_GROUPS PROCESSORS COST ENVIRONMENT_MODIFICATION)
    get_test_property(${R_OF} ${property} value)
    if(value)
      set_tests_properties(${name} PROPERTIES ${property} ${value})
    endif()
  endforeach()
endfunction()

# Runs once a folder's CMakeLists.txt is read: one executable per group of its tests.
function(_vx_make_test_executables)
  get_property(groups DIRECTORY PROPERTY VX_TEST_GROUPS)
  foreach(group IN LISTS groups)
    get_property(sources DIRECTORY PROPERTY VX_TEST_SOURCES_${group})
    get_property(libs DIRECTORY PROPERTY VX_TEST_LIBS_${group})
    get_property(members DIRECTORY PROPERTY VX_TEST_MEMBERS_${group})
    get_property(without_widgets DIRECTORY PROPERTY VX_TEST_WITHOUT_WIDGETS_${group})
    list(REMOVE_DUPLICATES sources)
    list(REMOVE_DUPLICATES libs)
    add_executable(${group} ${sources})
    if(without_widgets)
      target_link_libraries(${group} PRIVATE vx_testsupport_gui)
    else()
      target_link_libraries(${group} PRIVATE vx_testsupport)
    endif()
    # The libraries directly, since an object library's files reach only the executables
    # that name it themselves; the members for their definitions, folders and dependencies.
    target_link_libraries(${group} PRIVATE ${libs} ${members})
  endforeach()
endfunction()
