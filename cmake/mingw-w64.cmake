# Cross-compiles for 64-bit Windows with Debian's MinGW-w64 (the -posix compilers,
# whose C++ runtime has std::thread and std::mutex). Used to build Qt and the programs.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(LARKSPAN_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${LARKSPAN_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${LARKSPAN_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${LARKSPAN_MINGW_TRIPLE}-windres)

# Libraries, headers and packages come from the target's root (and from the prefixes
# named in CMAKE_PREFIX_PATH, such as the cross-built Qt); programs run on this machine.
set(CMAKE_FIND_ROOT_PATH /usr/${LARKSPAN_MINGW_TRIPLE})
if(CMAKE_PREFIX_PATH)
  list(APPEND CMAKE_FIND_ROOT_PATH ${CMAKE_PREFIX_PATH})
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
