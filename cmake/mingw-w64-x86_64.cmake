# Cross-compiles for 64-bit Windows with Debian's MinGW-w64 (GCC with POSIX threads, so that
# std::thread and std::mutex work), linking everything statically: the programs then need only
# the DLLs that come with Windows.
#
# The third-party libraries come from the folder that scripts/build-windows fills; pass it as
# -DFROSTMARCH_WINDOWS_DEPS_PREFIX=DIR or in the environment variable of the same name.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(mingw_triplet x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${mingw_triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${mingw_triplet}-g++-posix)
set(CMAKE_RC_COMPILER ${mingw_triplet}-windres)
set(CMAKE_AR ${mingw_triplet}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${mingw_triplet}-gcc-ranlib-posix CACHE FILEPATH "")

if(NOT FROSTMARCH_WINDOWS_DEPS_PREFIX AND DEFINED ENV{FROSTMARCH_WINDOWS_DEPS_PREFIX})
  set(FROSTMARCH_WINDOWS_DEPS_PREFIX "$ENV{FROSTMARCH_WINDOWS_DEPS_PREFIX}")
endif()
# try_compile projects read this file again; hand them the same folder.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES FROSTMARCH_WINDOWS_DEPS_PREFIX)

# Headers, libraries and package files come only from the MinGW sysroot and the dependency
# folder, never from the build machine's own /usr.
set(CMAKE_FIND_ROOT_PATH /usr/${mingw_triplet})
if(FROSTMARCH_WINDOWS_DEPS_PREFIX)
  list(PREPEND CMAKE_FIND_ROOT_PATH ${FROSTMARCH_WINDOWS_DEPS_PREFIX})
  set(ENV{PKG_CONFIG_LIBDIR} "${FROSTMARCH_WINDOWS_DEPS_PREFIX}/lib/pkgconfig:/usr/${mingw_triplet}/lib/pkgconfig")
else()
  set(ENV{PKG_CONFIG_LIBDIR} "/usr/${mingw_triplet}/lib/pkgconfig")
endif()
set(ENV{PKG_CONFIG_PATH} "")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Static archives, not import libraries, where both exist (Debian's MinGW zlib ships both).
set(ZLIB_USE_STATIC_LIBS ON)
set(OPENSSL_USE_STATIC_LIBS ON)  # FindOpenSSL then adds the system libraries libcrypto needs

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Programs built for Windows run here under Wine: tests, and build steps that run a built tool.
# Debian's wine64 without the wine wrapper, which asks for 32-bit Wine on every start.
if(EXISTS /usr/lib/wine/wine64)
  set(CMAKE_CROSSCOMPILING_EMULATOR /usr/lib/wine/wine64)
endif()
