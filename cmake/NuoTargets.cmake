# One static library per source folder, its tests beside it in tests/.

# nuo_add_library(<target> LINKS <libs...>)
# Builds every .cpp of the calling folder into <target>. Headers are included by their folder,
# "common/AppEnvironment.h", from the source root.
function(nuo_add_library target)
  cmake_parse_arguments(ARG "" "" "LINKS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(sources)
    add_library(${target} STATIC ${sources} ${headers})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} PUBLIC ${ARG_LINKS})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE ${ARG_LINKS})
  endif()
endfunction()

# nuo_add_tests(LINKS <libs...> [WIDGETS] [SETUP <object library>] [LONG <test names...>])
# Each tests/*_test.cpp of the calling folder becomes one test program, registered with CTest.
# Every test program runs with a fresh home folder of its own (see common/testing/TestMain.cpp);
# WIDGETS gives it a QApplication instead of a QCoreApplication, and QTest to drive widgets;
# SETUP names an object library of the calling library's own test support that defines
# PrepareTestApplication() (common/testing/TestApplicationSetUp.h), run before the application
# exists; without it nothing more is prepared. The programs named under LONG (file names without
# extension) run many programs of their own and may take up to 20 minutes when the machine is
# busy, beside the presets' shorter limit for every other test.
function(nuo_add_tests)
  cmake_parse_arguments(ARG "WIDGETS" "SETUP" "LINKS;LONG" ${ARGN})
  if(NOT ARG_SETUP)
    set(ARG_SETUP nuo_testing_setup)
  endif()
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*_test.cpp)
  get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  foreach(test_source IN LISTS tests)
    get_filename_component(name ${test_source} NAME_WE)
    set(test_target ${folder}_${name})
    add_executable(${test_target} ${test_source} ${PROJECT_SOURCE_DIR}/common/testing/TestMain.cpp)
    set_target_properties(${test_target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    # Tests read the shipped files (table definitions, settings) from the build tree.
    add_dependencies(${test_target} nuo_sql_files nuo_shared_files)
    target_link_libraries(${test_target} PRIVATE ${ARG_LINKS} ${ARG_SETUP} nuo_testing GTest::gtest GTest::gmock)
    if(ARG_WIDGETS)
      target_link_libraries(${test_target} PRIVATE Qt6::Widgets Qt6::Test)
      target_compile_definitions(${test_target} PRIVATE NUO_TEST_WIDGETS)
    endif()
    target_compile_definitions(${test_target} PRIVATE
      NUO_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/data"
      NUO_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
      NUO_BINARY_DIR="${CMAKE_BINARY_DIR}"
      NUO_PYTHON="${Python3_EXECUTABLE}")
    set(timeout)
    if(name IN_LIST ARG_LONG)
      set(timeout TIMEOUT 1200)
    endif()
    # Listing a program's tests starts it, which under the sanitizers on a busy two-core machine
    # took longer than the five seconds CTest allows by default.
    gtest_discover_tests(${test_target}
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 120
      PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen ${timeout})
  endforeach()
endfunction()
