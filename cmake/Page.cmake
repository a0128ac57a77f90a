# Builds the page with Vite and embeds its three files (brotli) into the executable.
# The hashed file names come from the page build; nothing here names them.
set(TANDEMIX_UI_DIR ${PROJECT_SOURCE_DIR}/ui)
set(TANDEMIX_UI_OUT ${PROJECT_BINARY_DIR}/ui-dist)
set(TANDEMIX_ASSETS_CPP ${PROJECT_BINARY_DIR}/generated/embedded_assets.cpp)

file(GLOB_RECURSE page_inputs CONFIGURE_DEPENDS
  ${TANDEMIX_UI_DIR}/src/*.ts ${TANDEMIX_UI_DIR}/src/*.tsx ${TANDEMIX_UI_DIR}/src/*.css)
list(FILTER page_inputs EXCLUDE REGEX "\\.test\\.tsx?$")
list(APPEND page_inputs ${TANDEMIX_UI_DIR}/index.html ${TANDEMIX_UI_DIR}/vite.config.ts
  ${TANDEMIX_UI_DIR}/package.json ${TANDEMIX_UI_DIR}/package-lock.json)

add_custom_command(
  OUTPUT ${PROJECT_BINARY_DIR}/ui-dist.stamp
  COMMAND ${CMAKE_COMMAND} -E env TANDEMIX_UI_OUT=${TANDEMIX_UI_OUT}
          ${TANDEMIX_UI_DIR}/node_modules/.bin/vite build --logLevel warn
  COMMAND ${CMAKE_COMMAND} -E touch ${PROJECT_BINARY_DIR}/ui-dist.stamp
  WORKING_DIRECTORY ${TANDEMIX_UI_DIR}
  DEPENDS ${page_inputs}
  COMMENT "Building the page with Vite"
  VERBATIM)

add_executable(tx_embed_assets ${PROJECT_SOURCE_DIR}/native/config/tools/embed_assets.cpp)
target_link_libraries(tx_embed_assets PRIVATE PkgConfig::BROTLI)

add_custom_command(
  OUTPUT ${TANDEMIX_ASSETS_CPP}
  COMMAND tx_embed_assets ${TANDEMIX_UI_OUT} ${TANDEMIX_ASSETS_CPP}
  DEPENDS tx_embed_assets ${PROJECT_BINARY_DIR}/ui-dist.stamp
  COMMENT "Embedding the page"
  VERBATIM)
