# The Windows build's cross compilers: Debian's mingw-w64 for x86_64, the -posix ones (the others
# have no std::thread). Libraries are found only in the prefix the dependencies were built into
# (RUCKON_WINDOWS_DEPS, windows/deps.sh), never in the build machine's own.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_AR x86_64-w64-mingw32-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB x86_64-w64-mingw32-gcc-ranlib-posix CACHE FILEPATH "")

set(RUCKON_WINDOWS_DEPS "" CACHE PATH "where the Windows build's libraries are installed")
if(NOT RUCKON_WINDOWS_DEPS AND DEFINED ENV{RUCKON_WINDOWS_DEPS})
  set(RUCKON_WINDOWS_DEPS $ENV{RUCKON_WINDOWS_DEPS})
endif()
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${RUCKON_WINDOWS_DEPS})
set(CMAKE_PREFIX_PATH ${RUCKON_WINDOWS_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# pkg-config reads only the prefix's .pc files.
set(ENV{PKG_CONFIG_LIBDIR} ${RUCKON_WINDOWS_DEPS}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
