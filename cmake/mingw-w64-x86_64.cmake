# Cross-build for 64-bit Windows with Debian's mingw-w64, the POSIX-threads
# flavour (std::thread and std::mutex need it). Everything the program uses,
# the compiler's own runtime included, is linked statically, so the .exe
# runs on a bare Windows or Wine with no DLL beside it.
#
# LANCEUR_PREFIXE_WINDOWS names the folder that outils/windows/dependances.sh
# fills (zstd, libcurl, GoogleTest and the header-only libraries); it is
# searched instead of the build machine's own libraries.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(_triplet x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${_triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_triplet}-g++-posix)
set(CMAKE_RC_COMPILER ${_triplet}-windres)
set(CMAKE_AR ${_triplet}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${_triplet}-gcc-ranlib-posix CACHE FILEPATH "")

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
# The static libraries are also the ones found by path (winpthread's .dll.a
# would otherwise come in through libcurl's -lpthread); Windows's platform
# files set the suffixes after this file, hence a file read after project().
set(CMAKE_PROJECT_INCLUDE ${CMAKE_CURRENT_LIST_DIR}/mingw-w64-statique.cmake)
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")

# Try-compile projects see the same settings.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES LANCEUR_PREFIXE_WINDOWS)

set(CMAKE_FIND_ROOT_PATH /usr/${_triplet})
if(LANCEUR_PREFIXE_WINDOWS)
  list(PREPEND CMAKE_FIND_ROOT_PATH ${LANCEUR_PREFIXE_WINDOWS})
  # Static libraries only: pkg-config must name their private dependencies
  # (Windows system libraries of libcurl), and nothing from the build
  # machine's own .pc files may leak in.
  set(ENV{PKG_CONFIG_LIBDIR} ${LANCEUR_PREFIXE_WINDOWS}/lib/pkgconfig)
  set(ENV{PKG_CONFIG_PATH} "")
  set(PKG_CONFIG_ARGN --static)
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Tests (and GoogleTest's discovery at build time) run under Wine through
# the project's wrapper, with a prefix inside the build folder.
get_filename_component(_enveloppe ${CMAKE_CURRENT_LIST_DIR}/../outils/windows/wine.sh ABSOLUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${_enveloppe} ${CMAKE_BINARY_DIR}/wine)
