# The source lists of the host build and the Windows build (cmake/windows.cmake).

# The platform layer: the interface and what both sides share in
# src/platform, each side in a folder of its own.
file(GLOB PLATFORM_SHARED_SOURCES CONFIGURE_DEPENDS src/platform/*.cpp)
file(GLOB PLATFORM_LINUX_SOURCES CONFIGURE_DEPENDS src/platform/linux/*.cpp)
file(GLOB PLATFORM_WIN32_SOURCES CONFIGURE_DEPENDS src/platform/win32/*.cpp)

# The engine, layer by layer from the byte formats up (README: Layers); the
# player's entry point is apart.
file(GLOB ENGINE_SOURCES CONFIGURE_DEPENDS
  src/format/*.cpp src/anim/*.cpp src/project/*.cpp src/timeline/*.cpp src/texgen/*.cpp
  src/mesh/*.cpp src/world/*.cpp src/shell/*.cpp)
list(FILTER ENGINE_SOURCES EXCLUDE REGEX ".*/src/shell/main(_web)?\\.cpp$")
set(PLAYER_MAIN_SOURCE src/shell/main.cpp)
# The browser build's (cmake/web.cmake): the page's form instead of the
# setup dialog.
set(WEB_MAIN_SOURCE src/shell/main_web.cpp)
file(GLOB PLATFORM_WEB_SOURCES CONFIGURE_DEPENDS src/platform/web/*.cpp)

# The texture generator's pixel loops are written for the vectoriser; GCC's
# default cost model at -O2 leaves loops of unknown length scalar.
file(GLOB TEXGEN_SOURCES CONFIGURE_DEPENDS src/texgen/*.cpp)
