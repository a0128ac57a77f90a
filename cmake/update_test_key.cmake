# cmake -DDIR=<folder> -P update_test_key.cmake
# Makes a minisign key pair without password in DIR (once) and writes DIR/update_test_key.h with
# the update key setting of the test variant: the base64 text of the public-key file.
find_program(MINISIGN minisign REQUIRED)
find_program(BASE64 base64 REQUIRED)
file(MAKE_DIRECTORY ${DIR})
if(NOT EXISTS ${DIR}/key.pub OR NOT EXISTS ${DIR}/key.sec)
  file(REMOVE ${DIR}/key.pub ${DIR}/key.sec)
  execute_process(COMMAND ${MINISIGN} -G -W -p ${DIR}/key.pub -s ${DIR}/key.sec
    RESULT_VARIABLE made OUTPUT_QUIET ERROR_VARIABLE why)
  if(NOT made EQUAL 0)
    message(FATAL_ERROR "minisign could not make the test key: ${why}")
  endif()
endif()
execute_process(COMMAND ${BASE64} -w0 ${DIR}/key.pub OUTPUT_VARIABLE encoded RESULT_VARIABLE read)
if(NOT read EQUAL 0 OR encoded STREQUAL "")
  message(FATAL_ERROR "cannot read ${DIR}/key.pub")
endif()
file(WRITE ${DIR}/update_test_key.h.new "#define TANDEMIX_UPDATE_PUBKEY \"${encoded}\"\n")
file(COPY_FILE ${DIR}/update_test_key.h.new ${DIR}/update_test_key.h ONLY_IF_DIFFERENT)
file(REMOVE ${DIR}/update_test_key.h.new)
