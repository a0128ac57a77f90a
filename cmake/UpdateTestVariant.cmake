# The test variant of the program, `tandemix-update-test`: the same program, linked with other
# update settings only — a feed at http://127.0.0.1:PORT/latest.json and a throwaway minisign key
# that the build makes in update-test/ — so that the whole-program tests can publish updates to
# it. The program itself reads feed and key from no switch and no environment variable.
# update-test/feed.json tells the tests the port, the key and the variant's path.

# One port per build folder, so that two checkouts testing at once do not meet.
string(MD5 feed_hash "${PROJECT_BINARY_DIR}")
string(SUBSTRING "${feed_hash}" 0 4 feed_hex)
math(EXPR TANDEMIX_TEST_FEED_PORT "20000 + (0x${feed_hex} % 20000)")
set(update_test_dir ${PROJECT_BINARY_DIR}/update-test)
set(update_test_key_header ${update_test_dir}/update_test_key.h)

add_custom_command(
  OUTPUT ${update_test_key_header}
  COMMAND ${CMAKE_COMMAND} -DDIR=${update_test_dir} -P ${PROJECT_SOURCE_DIR}/cmake/update_test_key.cmake
  DEPENDS ${PROJECT_SOURCE_DIR}/cmake/update_test_key.cmake
  COMMENT "Making the throwaway update key of the test variant"
  VERBATIM)
add_custom_target(tx_update_test_key DEPENDS ${update_test_key_header})

add_library(tx_update_feed_test OBJECT ${PROJECT_SOURCE_DIR}/native/config/update_feed.cpp)
add_dependencies(tx_update_feed_test tx_update_test_key)
target_include_directories(tx_update_feed_test PRIVATE ${PROJECT_SOURCE_DIR}/native)
target_link_libraries(tx_update_feed_test PRIVATE nlohmann_json::nlohmann_json)
target_compile_definitions(tx_update_feed_test PRIVATE
  TANDEMIX_UPDATE_ENDPOINT="http://127.0.0.1:${TANDEMIX_TEST_FEED_PORT}/latest.json"
  TANDEMIX_UPDATE_LOOPBACK=1)
# The key exists only once the build has made it: its header comes in on the command line.
target_compile_options(tx_update_feed_test PRIVATE -include ${update_test_key_header})
set_source_files_properties(${PROJECT_SOURCE_DIR}/native/config/update_feed.cpp PROPERTIES OBJECT_DEPENDS ${update_test_key_header})

# Its objects come before the libraries on the link line, so the linker takes this
# update_feed_settings and never pulls the program's own from tx_config.
add_executable(tandemix-update-test ${PROJECT_SOURCE_DIR}/native/main.cpp)
target_link_libraries(tandemix-update-test PRIVATE tx_update_feed_test tx_shell)
set_target_properties(tandemix-update-test PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})

file(WRITE ${update_test_dir}/feed.json "{\n  \"port\": ${TANDEMIX_TEST_FEED_PORT},\n  \"program\": \"${PROJECT_BINARY_DIR}/tandemix-update-test\",\n  \"secretKey\": \"${update_test_dir}/key.sec\",\n  \"publicKey\": \"${update_test_dir}/key.pub\"\n}\n")
