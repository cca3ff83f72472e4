# Generates (never compiles) a build for macOS on a host that is not a Mac, so that a
# configure error of the Mac build shows up here: scripts/test.sh runs it with
#   cmake -S . -B build-darwin -G Ninja --toolchain cmake/darwin-configure-check.cmake
# CMake takes the Darwin platform files; this machine's compiler and Qt stand in for the
# Mac's, and the compiler checks that would run them are skipped.
set(CMAKE_SYSTEM_NAME Darwin)
set(CMAKE_SYSTEM_VERSION 19.0)  # macOS 10.15
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_ID AppleClang)
set(CMAKE_CXX_COMPILER_ID AppleClang)
set(CMAKE_C_COMPILER_VERSION 12.0.0)
set(CMAKE_CXX_COMPILER_VERSION 12.0.0)
set(CMAKE_C_COMPILER_ID_RUN TRUE)
set(CMAKE_CXX_COMPILER_ID_RUN TRUE)
# What CMake still probes (ABI, compile features) is compiled, never linked.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
set(CMAKE_C_STANDARD_COMPUTED_DEFAULT 11)
set(CMAKE_CXX_STANDARD_COMPUTED_DEFAULT 98)
set(CMAKE_C_COMPILER_WORKS TRUE)
set(CMAKE_CXX_COMPILER_WORKS TRUE)
set(CMAKE_SIZEOF_VOID_P 8)

# No SDK here; the Mac build takes Xcode's.
set(CMAKE_OSX_SYSROOT "" CACHE PATH "")

# This machine's Qt stands in for Qt's Mac packages.
list(APPEND CMAKE_PREFIX_PATH /usr/lib/x86_64-linux-gnu/cmake)

# Threads would be probed by compiling; a Mac has pthreads in its C library.
set(CMAKE_THREAD_LIBS_INIT "")
set(CMAKE_HAVE_THREADS_LIBRARY 1)
set(CMAKE_USE_PTHREADS_INIT 1)
set(Threads_FOUND TRUE)
set(CMAKE_HAVE_LIBC_PTHREAD 1)
