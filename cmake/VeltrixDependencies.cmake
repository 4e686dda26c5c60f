# Every third-party library of the project, found once here.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

pkg_check_modules(FFTW3F REQUIRED IMPORTED_TARGET fftw3f)
pkg_check_modules(SOXR REQUIRED IMPORTED_TARGET soxr)
pkg_check_modules(SPEEXDSP REQUIRED IMPORTED_TARGET speexdsp)
pkg_check_modules(PORTAUDIO REQUIRED IMPORTED_TARGET portaudio-2.0)
pkg_check_modules(ALSA REQUIRED IMPORTED_TARGET alsa)
pkg_check_modules(OPUS REQUIRED IMPORTED_TARGET opus)
pkg_check_modules(ZSTD REQUIRED IMPORTED_TARGET libzstd)
pkg_check_modules(LIBUSB REQUIRED IMPORTED_TARGET libusb-1.0)
pkg_check_modules(UUID REQUIRED IMPORTED_TARGET uuid)
pkg_check_modules(LIBEVENT REQUIRED IMPORTED_TARGET libevent libevent_pthreads)
pkg_check_modules(LIBFFI REQUIRED IMPORTED_TARGET libffi)
find_package(OpenSSL REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
find_package(fmt REQUIRED)
find_package(glog REQUIRED)

# Standalone asio is header-only.
find_path(ASIO_INCLUDE_DIR asio.hpp REQUIRED)
add_library(veltrix_asio INTERFACE)
target_include_directories(veltrix_asio SYSTEM INTERFACE ${ASIO_INCLUDE_DIR})
target_compile_definitions(veltrix_asio INTERFACE ASIO_STANDALONE ASIO_NO_DEPRECATED)
target_link_libraries(veltrix_asio INTERFACE Threads::Threads)

# The fuzz programs may use the shared test support, which uses GoogleTest.
if(VELTRIX_BUILD_TESTS OR VELTRIX_FUZZ)
    find_package(GTest REQUIRED)
endif()
if(VELTRIX_BUILD_BENCH AND VELTRIX_BUILD_TESTS)
    find_package(benchmark REQUIRED)
endif()
