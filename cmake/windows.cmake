# The Windows build (make windows): the same engine with the Win32 side of
# the platform layer, cross-compiled and linked statically. The content
# (Project images, soundtrack) is made by the host build's programs: this
# build embeds what BRIM_SHOW_OUT holds.
set(BRIM_SHOW_OUT "" CACHE PATH "The host build's show/ output directory")
if(NOT EXISTS "${BRIM_SHOW_OUT}/main.prj")
  message(FATAL_ERROR "BRIM_SHOW_OUT (${BRIM_SHOW_OUT}) holds no main.prj: build the host build first (make build)")
endif()

find_path(STB_INCLUDE_DIR stb_image.h PATHS /usr/include/stb NO_CMAKE_FIND_ROOT_PATH REQUIRED)

add_compile_options(-Wall -Wextra)
add_compile_definitions(WIN32_LEAN_AND_MEAN NOMINMAX)
# No DLL beside the executable but the system's.
add_link_options(-static -static-libgcc -static-libstdc++)

include(cmake/sources.cmake)

# The platform layer's Win32 side and what both sides share.
add_library(brim_platform STATIC ${PLATFORM_SHARED_SOURCES} ${PLATFORM_WIN32_SOURCES})
target_include_directories(brim_platform PUBLIC src)
target_include_directories(brim_platform SYSTEM PRIVATE ${STB_INCLUDE_DIR})
target_link_libraries(brim_platform PUBLIC opengl32 glu32 gdi32 user32 comctl32 winmm msacm32 synchronization)

# The embedded images.
set(MAIN_PRJ ${BRIM_SHOW_OUT}/main.prj)
set(LOADING_PRJ ${BRIM_SHOW_OUT}/loading.prj)
set(SOUNDTRACK ${BRIM_SHOW_OUT}/soundtrack.bin)
set(ICON ${BRIM_SHOW_OUT}/pictures/icon.rgba)
configure_file(cmake/images-pe.S.in ${CMAKE_BINARY_DIR}/images.S @ONLY)
set_source_files_properties(${CMAKE_BINARY_DIR}/images.S PROPERTIES
  OBJECT_DEPENDS "${MAIN_PRJ};${LOADING_PRJ};${SOUNDTRACK};${ICON}")
add_library(brim_data STATIC src/data/embedded.cpp ${CMAKE_BINARY_DIR}/images.S)
target_include_directories(brim_data PUBLIC src)

# The engine, as in the host build (cmake/sources.cmake).
add_library(brim_engine STATIC ${ENGINE_SOURCES})
target_include_directories(brim_engine PUBLIC src)
target_link_libraries(brim_engine PUBLIC brim_platform brim_data)
set_target_properties(brim_engine PROPERTIES LINK_INTERFACE_MULTIPLICITY 3)
set_source_files_properties(${TEXGEN_SOURCES} PROPERTIES COMPILE_OPTIONS -fvect-cost-model=dynamic)

# The player: a GUI program (no console window).
add_executable(brimlight ${PLAYER_MAIN_SOURCE})
target_link_libraries(brimlight PRIVATE brim_engine brim_data)
target_link_options(brimlight PRIVATE -mwindows)

# The texture dump: the textures and frames the end-to-end tests compare
# with the host build's; a console program sharing brimlight-tool's show
# session.
add_executable(brimlight-texdump tests/windows/texture_dump.cpp tools/tool/show_session.cpp
                                 tools/tool/tool_common.cpp)
target_include_directories(brimlight-texdump PRIVATE tools)
target_link_libraries(brimlight-texdump PRIVATE brim_engine brim_data)

# The same table of the C runtime's maths as the host build's maths-table.
add_executable(maths-table tests/windows/maths_table.cpp)

# The application icon (resource 107): the planet of the opening, rendered
# by the host build's brimlight-tool and made an icon by ImageMagick.
set(BRIM_HOST_TOOL "${BRIM_SHOW_OUT}/../brimlight-tool" CACHE FILEPATH "The host build's brimlight-tool")
enable_language(RC)
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/brimlight.ico
  COMMAND ${BRIM_HOST_TOOL} render @main --time 20 --size 256x256 --aspect 1:1
          -o ${CMAKE_BINARY_DIR}/icon-frame.png
  COMMAND convert ${CMAKE_BINARY_DIR}/icon-frame.png -crop 112x112+72+72 +repage
          -define icon:auto-resize=256,48,32,16 ${CMAKE_BINARY_DIR}/brimlight.ico
  DEPENDS ${MAIN_PRJ} ${BRIM_HOST_TOOL}
  COMMENT "Rendering the application icon")
# The manifest (resource 1 of type 24): per-monitor DPI awareness, the
# Windows versions the player knows, the current common controls.
set(MANIFEST ${CMAKE_SOURCE_DIR}/src/platform/win32/brimlight.manifest)
file(WRITE ${CMAKE_BINARY_DIR}/brimlight.rc
  "107 ICON \"brimlight.ico\"\n1 24 \"${MANIFEST}\"\n")
set_source_files_properties(${CMAKE_BINARY_DIR}/brimlight.rc PROPERTIES
  OBJECT_DEPENDS "${CMAKE_BINARY_DIR}/brimlight.ico;${MANIFEST}")
target_sources(brimlight PRIVATE ${CMAKE_BINARY_DIR}/brimlight.rc)
