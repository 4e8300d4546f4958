# Cross build for Windows x64 with Debian's mingw-w64 (the POSIX thread model, which
# std::thread and Qt need). The dependencies built for it by scripts/windows/deps are found
# through the file that script writes, unless this is the build of a dependency itself
# (KESMAR_BUILDING_DEPS in the environment, which reaches CMake's test projects too).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KESMAR_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${KESMAR_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KESMAR_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${KESMAR_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${KESMAR_MINGW_TRIPLE})

if(NOT DEFINED ENV{KESMAR_BUILDING_DEPS})
  if(NOT KESMAR_WINDOWS_DEPS)
    set(KESMAR_WINDOWS_DEPS "$ENV{HOME}/.cache/kesmar/windows-x64-deps.cmake")
  endif()
  if(NOT EXISTS "${KESMAR_WINDOWS_DEPS}")
    message(FATAL_ERROR "No Windows dependencies (${KESMAR_WINDOWS_DEPS}): run scripts/windows/setup")
  endif()
  # Sets KESMAR_WINDOWS_PREFIXES, QT_HOST_PATH and KESMAR_WINDOWS_DLL_DIRS.
  include("${KESMAR_WINDOWS_DEPS}")
  list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KESMAR_WINDOWS_DEPS)
  list(APPEND CMAKE_FIND_ROOT_PATH ${KESMAR_WINDOWS_PREFIXES})
  set(CMAKE_PREFIX_PATH ${KESMAR_WINDOWS_PREFIXES})
endif()

# Headers and libraries only from the cross roots; programs (moc, rcc) from the host.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Test discovery and ctest run the programs under wine (its 64-bit loader, directly).
if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
  set(CMAKE_CROSSCOMPILING_EMULATOR /usr/lib/wine/wine64)
endif()
