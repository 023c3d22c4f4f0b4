# The page's build (`make web`, host/web/build.sh): this project configured under emscripten for
# WebAssembly. It takes the same library targets as the native build and adds the page's front
# end and program (host/web/CMakeLists.txt); SDL, the native front ends, the tests, the benches and
# the package are left out. What programs make at build time (the character sets, the pictures,
# the music) comes from the native build named in RUCKON_NATIVE_BUILD, since those programs run
# on this machine.
set(RUCKON_NATIVE_BUILD "" CACHE PATH "the native build folder, with the character sets and the game folder")
set(RUCKON_WEB_OUT "" CACHE PATH "where the page goes")
set(RUCKON_OPENMPT_PREFIX "" CACHE PATH "where libopenmpt for WebAssembly is installed")
foreach(needed RUCKON_NATIVE_BUILD RUCKON_WEB_OUT RUCKON_OPENMPT_PREFIX)
  if(NOT ${needed})
    message(FATAL_ERROR "the page's build needs ${needed} (host/web/build.sh gives it)")
  endif()
endforeach()
set(BUILD_TESTING OFF)

# Emscripten's JavaScript steps at the link need the system's node modules (acorn); without them
# the link still succeeds but writes a script that cannot load its wasm.
set(CMAKE_CXX_LINKER_LAUNCHER env NODE_PATH=/usr/share/nodejs)

# A program ends through host::exit_program by an exception that unwinds to its caller on the PC,
# so the page is built with exceptions (emscripten leaves them out by default). ASYNCIFY takes the
# calls that can throw as calls that may sleep, so the exception crosses the browser's sleeps.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)

# libopenmpt for WebAssembly, built from Debian's source package (host/web/libopenmpt.sh), under
# the name the native build's pkg-config gives it.
add_library(PkgConfig::OPENMPT INTERFACE IMPORTED)
target_include_directories(PkgConfig::OPENMPT INTERFACE ${RUCKON_OPENMPT_PREFIX}/include)
target_link_libraries(PkgConfig::OPENMPT INTERFACE ${RUCKON_OPENMPT_PREFIX}/lib/libopenmpt.a)
# Emscripten's is an empty target: the page runs on one thread.
find_package(Threads REQUIRED)
