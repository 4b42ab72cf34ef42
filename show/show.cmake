# Builds the Project images and the soundtrack from the sources in show/.
set(SHOW_OUT ${CMAKE_BINARY_DIR}/show)
file(MAKE_DIRECTORY ${SHOW_OUT})

file(GLOB SHOW_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/show/*.cpp)
add_executable(show-build ${SHOW_SOURCES})
target_link_libraries(show-build PRIVATE brim_author)

add_custom_command(
  OUTPUT ${SHOW_OUT}/main.prj ${SHOW_OUT}/loading.prj
  COMMAND show-build ${SHOW_OUT}
  DEPENDS show-build
  COMMENT "Building the Project images")

# Until the soundtrack is rendered: an empty MP3 image with its zero length.
add_custom_command(
  OUTPUT ${SHOW_OUT}/soundtrack.bin
  COMMAND printf "\\0\\0\\0\\0" > ${SHOW_OUT}/soundtrack.bin
  COMMENT "Writing the soundtrack image")

add_custom_target(show_content DEPENDS
  ${SHOW_OUT}/main.prj ${SHOW_OUT}/loading.prj ${SHOW_OUT}/soundtrack.bin)
