# A cross build for 64-bit s390x Linux, a big-endian machine, with Debian's
# cross compiler (g++-s390x-linux-gnu); its programs, the test discovery
# included, run under qemu-user on this machine.
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/s390x-linux-gnu.cmake -DCELLSHOW_PORTABLE_ONLY=ON ...
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(cellshow_cross_root /usr/s390x-linux-gnu)
set(CMAKE_C_COMPILER s390x-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER s390x-linux-gnu-g++)
set(CMAKE_FIND_ROOT_PATH ${cellshow_cross_root})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# qemu finds the s390x loader and C library under the cross root.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-s390x -L ${cellshow_cross_root})
