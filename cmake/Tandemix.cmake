# tandemix_room(NAME DEPS ... TEST_DEPS ...)
# One folder under native/ is one room: its *.cpp (minus *_test.cpp) form the library tx_NAME,
# its *_test.cpp one GoogleTest program tx_NAME_tests, registered test by test with CTest.
# New files are picked up without editing any CMakeLists.
function(tandemix_room name)
  cmake_parse_arguments(R "" "" "DEPS;TEST_DEPS;EXTRA_SOURCES" ${ARGN})
  file(GLOB all_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(GLOB test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  set(lib_sources ${all_sources})
  if(test_sources)
    list(REMOVE_ITEM lib_sources ${test_sources})
  endif()
  list(APPEND lib_sources ${R_EXTRA_SOURCES})
  if(lib_sources)
    add_library(tx_${name} STATIC ${lib_sources})
    target_include_directories(tx_${name} PUBLIC ${PROJECT_SOURCE_DIR}/native)
    target_link_libraries(tx_${name} PUBLIC ${R_DEPS} nlohmann_json::nlohmann_json Threads::Threads)
  else()
    add_library(tx_${name} INTERFACE)
    target_include_directories(tx_${name} INTERFACE ${PROJECT_SOURCE_DIR}/native)
    target_link_libraries(tx_${name} INTERFACE ${R_DEPS} nlohmann_json::nlohmann_json Threads::Threads)
  endif()
  if(test_sources)
    add_executable(tx_${name}_tests ${test_sources})
    target_link_libraries(tx_${name}_tests PRIVATE tx_${name} ${R_TEST_DEPS} GTest::gmock GTest::gtest_main)
    target_compile_definitions(tx_${name}_tests PRIVATE
      TANDEMIX_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
      TANDEMIX_BINARY_DIR="${PROJECT_BINARY_DIR}")
    gtest_discover_tests(tx_${name}_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
      PROPERTIES LABELS native TIMEOUT 300)
  endif()
endfunction()
