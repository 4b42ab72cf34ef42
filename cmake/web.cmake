# The browser build (make web): the same engine with the browser side of the
# platform layer and the render layer on WebGL 2, compiled to WebAssembly by
# Debian's emscripten. The content is made by the host build's programs: this
# build embeds what BRIM_SHOW_OUT holds. Emscripten's ports (fetched from the
# internet) are not used: stb decodes pictures and draws text.
set(BRIM_SHOW_OUT "" CACHE PATH "The host build's show/ output directory")
if(NOT EXISTS "${BRIM_SHOW_OUT}/main.prj")
  message(FATAL_ERROR "BRIM_SHOW_OUT (${BRIM_SHOW_OUT}) holds no main.prj: build the host build first (make build)")
endif()
if(NOT CMAKE_BUILD_TYPE)
  set(CMAKE_BUILD_TYPE Release)
endif()

find_path(STB_INCLUDE_DIR stb_image.h PATHS /usr/include/stb NO_CMAKE_FIND_ROOT_PATH REQUIRED)
find_file(FONT_SANS DejaVuSans.ttf PATHS /usr/share/fonts/truetype/dejavu NO_CMAKE_FIND_ROOT_PATH REQUIRED)
find_file(FONT_SANS_BOLD DejaVuSans-Bold.ttf PATHS /usr/share/fonts/truetype/dejavu NO_CMAKE_FIND_ROOT_PATH REQUIRED)
find_file(FONT_CONDENSED_BOLD DejaVuSansCondensed-Bold.ttf PATHS /usr/share/fonts/truetype/dejavu NO_CMAKE_FIND_ROOT_PATH REQUIRED)

add_compile_options(-Wall -Wextra)

include(cmake/sources.cmake)

# The platform layer's browser side and what the sides share, with the
# render layer on WebGL 2 in place of the desktop's GL table; the JPEG
# back end and the charset tables are the other sides' (stb_image, plain
# tables).
list(FILTER PLATFORM_SHARED_SOURCES EXCLUDE REGEX ".*/src/platform/render_gl\\.cpp$")
add_library(brim_platform STATIC ${PLATFORM_SHARED_SOURCES} ${PLATFORM_WEB_SOURCES}
            src/platform/win32/jpeg_stb.cpp src/platform/linux/font_charsets.cpp)
target_include_directories(brim_platform PUBLIC src)
target_include_directories(brim_platform SYSTEM PRIVATE ${STB_INCLUDE_DIR})

# The embedded images and faces.
set(MAIN_PRJ ${BRIM_SHOW_OUT}/main.prj)
set(LOADING_PRJ ${BRIM_SHOW_OUT}/loading.prj)
set(SOUNDTRACK ${BRIM_SHOW_OUT}/soundtrack.bin)
set(ICON ${BRIM_SHOW_OUT}/pictures/icon.rgba)
configure_file(cmake/images-wasm.S.in ${CMAKE_BINARY_DIR}/images.S @ONLY)
set_source_files_properties(${CMAKE_BINARY_DIR}/images.S PROPERTIES
  OBJECT_DEPENDS "${MAIN_PRJ};${LOADING_PRJ};${SOUNDTRACK};${ICON}")
add_library(brim_data STATIC src/data/embedded.cpp ${CMAKE_BINARY_DIR}/images.S)
target_include_directories(brim_data PUBLIC src)

# The engine, as in the host build, without the desktop's setup dialog.
list(FILTER ENGINE_SOURCES EXCLUDE REGEX ".*/src/shell/setup_dialog\\.cpp$")
add_library(brim_engine STATIC ${ENGINE_SOURCES})
target_include_directories(brim_engine PUBLIC src)
target_link_libraries(brim_engine PUBLIC brim_platform brim_data)
set_target_properties(brim_engine PROPERTIES LINK_INTERFACE_MULTIPLICITY 3)

# The player: brimlight.js and brimlight.wasm beside the page. Waiting for
# the page (its form, animation frames, the soundtrack's decoding) unwinds
# the stack to the browser and rewinds it (asyncify).
add_executable(brimlight ${WEB_MAIN_SOURCE})
target_link_libraries(brimlight PRIVATE brim_engine brim_data)
target_link_options(brimlight PRIVATE
  -sENVIRONMENT=web -sASYNCIFY -sASYNCIFY_STACK_SIZE=1048576
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=268435456 -sMAXIMUM_MEMORY=2147483648
  -sTOTAL_STACK=8388608 -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
  -sEXPORTED_RUNTIME_METHODS=[] -sEXIT_RUNTIME=0)

# The page, with the party's name, dates, place and link from show/party.h.
file(READ show/party.h PARTY_H)
foreach(field name dates place web motto)
  string(REGEX MATCH "${field} = \"([^\"]*)\"" _ "${PARTY_H}")
  string(TOUPPER ${field} FIELD)
  set(PARTY_${FIELD} "${CMAKE_MATCH_1}")
endforeach()
string(TOLOWER "${PARTY_WEB}" PARTY_LINK)
set(PARTY_LINK "https://${PARTY_LINK}/")
configure_file(src/platform/web/index.html.in ${CMAKE_BINARY_DIR}/index.html @ONLY)
