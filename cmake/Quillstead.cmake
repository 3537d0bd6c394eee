# Shared helpers for the subsystem, test and tool targets.

# qs_add_library(NAME SOURCES... [LIBS libs...]) makes the static library qs_NAME,
# with src/ on its include path, and records it for the developer harness.
function(qs_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;PUBLIC_LIBS" ${ARGN})
  add_library(qs_${name} STATIC ${ARG_SOURCES} ${ARG_UNPARSED_ARGUMENTS})
  target_include_directories(qs_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(qs_${name} PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_LIBS})
  set_property(GLOBAL APPEND PROPERTY QS_LIBRARIES qs_${name})
endfunction()

# qs_add_test_suite(NAME SOURCES... LIBS libs... [ENVIRONMENT VAR=value...]
# [RESOURCE_LOCK name]) makes one test executable per subsystem; each test case
# becomes one ctest entry, listed when ctest runs it; ENVIRONMENT is set while
# the cases run; cases holding the same RESOURCE_LOCK never run at once.
function(qs_add_test_suite name)
  cmake_parse_arguments(ARG "" "TIMEOUT;RESOURCE_LOCK" "SOURCES;LIBS;ENVIRONMENT" ${ARGN})
  add_executable(test_${name} ${ARG_SOURCES} ${ARG_UNPARSED_ARGUMENTS})
  target_link_libraries(test_${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock qs_testsupport)
  target_compile_definitions(test_${name} PRIVATE
    QS_SOURCE_DIR="${PROJECT_SOURCE_DIR}" QS_BINARY_DIR="${PROJECT_BINARY_DIR}")
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  set(lock)
  if(ARG_RESOURCE_LOCK)
    set(lock RESOURCE_LOCK ${ARG_RESOURCE_LOCK})
  endif()
  if(ARG_ENVIRONMENT)
    gtest_discover_tests(test_${name}
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 60
      PROPERTIES TIMEOUT ${ARG_TIMEOUT} LABELS ${name} ENVIRONMENT "${ARG_ENVIRONMENT}" ${lock})
  else()
    gtest_discover_tests(test_${name}
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 60
      PROPERTIES TIMEOUT ${ARG_TIMEOUT} LABELS ${name} ${lock})
  endif()
endfunction()
