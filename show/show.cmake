# Builds the Project images and the soundtrack from the sources in show/.
set(SHOW_OUT ${CMAKE_BINARY_DIR}/show)
file(MAKE_DIRECTORY ${SHOW_OUT})

# What the show programs share with the player: the math and the generator
# (the author library's records use them), the font rasteriser (text is
# centred by measuring it) and the JPEG encoder (the pictures). Optimised in
# every build type so the content is made quickly.
add_library(brim_showtools STATIC
  ${CMAKE_SOURCE_DIR}/src/anim/math.cpp ${CMAKE_SOURCE_DIR}/src/anim/random.cpp
  ${CMAKE_SOURCE_DIR}/src/platform/linux/font_rasteriser.cpp
  ${CMAKE_SOURCE_DIR}/src/platform/linux/font_charsets.cpp
  ${CMAKE_SOURCE_DIR}/src/platform/linux/jpeg_decoder.cpp
  ${CMAKE_SOURCE_DIR}/src/platform/jpeg_front.cpp
  ${CMAKE_SOURCE_DIR}/src/platform/picture_scale.cpp)
target_include_directories(brim_showtools PUBLIC ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/show)
target_link_libraries(brim_showtools PUBLIC PkgConfig::FREETYPE PkgConfig::FONTCONFIG
                                            PkgConfig::TURBOJPEG)
target_compile_options(brim_showtools PRIVATE -O2)

# The show's pictures, rendered by our own programs in show/pictures.
set(PICTURES_OUT ${SHOW_OUT}/pictures)
file(MAKE_DIRECTORY ${PICTURES_OUT})
file(GLOB PICTURE_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/show/pictures/*.cpp)
add_executable(picture-build ${PICTURE_SOURCES})
target_link_libraries(picture-build PRIVATE brim_showtools Threads::Threads)
target_compile_options(picture-build PRIVATE -O2)
add_custom_command(
  OUTPUT ${PICTURES_OUT}/pictures.list ${PICTURES_OUT}/icon.rgba
  COMMAND picture-build ${PICTURES_OUT}
  DEPENDS picture-build
  COMMENT "Rendering the show's pictures")

# The show framework (show/show_*.cpp) is a library the tests link too; the
# scores and the program that writes the images (the other show/*.cpp) use it.
file(GLOB SHOW_FRAMEWORK_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/show/show_*.cpp)
add_library(brim_show STATIC ${SHOW_FRAMEWORK_SOURCES})
# The show sources share the soundtrack's beat grid (music/beat_grid.h).
target_include_directories(brim_show PUBLIC ${CMAKE_SOURCE_DIR}/show)
target_link_libraries(brim_show PUBLIC brim_author)
file(GLOB SHOW_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/show/*.cpp)
list(FILTER SHOW_SOURCES EXCLUDE REGEX ".*/show/show_[^/]*\\.cpp$")
add_executable(show-build ${SHOW_SOURCES})
target_link_libraries(show-build PRIVATE brim_show brim_showtools)
# The tests of the framework are defined later (tests/); link them once
# every target exists. They take the math, fonts and JPEG codec from the
# engine, so brim_showtools stays out of them.
function(link_show_framework_tests)
  if(TARGET test_show)
    target_link_libraries(test_show PRIVATE brim_show)
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL link_show_framework_tests)

add_custom_command(
  OUTPUT ${SHOW_OUT}/main.prj ${SHOW_OUT}/loading.prj ${SHOW_OUT}/main.names
         ${SHOW_OUT}/loading.names
  COMMAND show-build ${SHOW_OUT} ${PICTURES_OUT}
  DEPENDS show-build ${PICTURES_OUT}/pictures.list
  COMMENT "Building the Project images")

# The soundtrack: the synthesiser and score of show/music (a library the tests
# link too), rendered and encoded by a host program. Re-rendered only when the
# program changes; optimised in every build type so it stays quick.
file(GLOB MUSIC_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/show/music/*.cpp)
list(FILTER MUSIC_SOURCES EXCLUDE REGEX ".*/show/music/main\\.cpp$")
add_library(brim_music STATIC ${MUSIC_SOURCES})
target_include_directories(brim_music PUBLIC ${CMAKE_SOURCE_DIR}/show)
target_compile_options(brim_music PRIVATE -O2)
target_link_libraries(brim_music PUBLIC ${MP3LAME_LIBRARY} Threads::Threads)
add_executable(soundtrack-build ${CMAKE_SOURCE_DIR}/show/music/main.cpp)
target_link_libraries(soundtrack-build PRIVATE brim_music)
add_custom_command(
  OUTPUT ${SHOW_OUT}/soundtrack.bin ${SHOW_OUT}/soundtrack.mp3
  COMMAND soundtrack-build ${SHOW_OUT}
  DEPENDS soundtrack-build
  COMMENT "Rendering and encoding the soundtrack")

add_custom_target(show_content DEPENDS
  ${SHOW_OUT}/main.prj ${SHOW_OUT}/loading.prj ${SHOW_OUT}/main.names ${SHOW_OUT}/loading.names
  ${SHOW_OUT}/soundtrack.bin
  ${PICTURES_OUT}/icon.rgba)
