#pragma once
// Whether the Linux calls of the os_* files are used. Each of those files
// keeps a POSIX way beside its Linux one, for the systems without it; a test
// build defines CELLSHOW_FORCE_POSIX_FALLBACK to compile and run the POSIX
// ways on Linux too, so that they are known to build and to work.

#if defined(__linux__) && !defined(CELLSHOW_FORCE_POSIX_FALLBACK)
#define CELLSHOW_LINUX_CALLS 1
#else
#define CELLSHOW_LINUX_CALLS 0
#endif
