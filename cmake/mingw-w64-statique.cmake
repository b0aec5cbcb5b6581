# Read after project() in a build with cmake/mingw-w64-x86_64.cmake: only
# static libraries are found, so the .exe needs no DLL beside it.
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
