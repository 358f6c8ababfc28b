# Options every target shares, and one small function per kind of extra target.

add_library(telvoro_options INTERFACE)
target_compile_features(telvoro_options INTERFACE cxx_std_20)
set(CMAKE_CXX_EXTENSIONS OFF)
# Warnings are errors only where asked for (CMAKE_COMPILE_WARNING_AS_ERROR, which scripts/test
# and CI switch on), so a newer compiler's new warning never breaks a user's build.
target_compile_options(telvoro_options INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion -Wold-style-cast
    -Wnon-virtual-dtor -Woverloaded-virtual -Wnull-dereference -Wformat=2 -Wimplicit-fallthrough
    $<$<CXX_COMPILER_ID:GNU>:-Wduplicated-cond -Wlogical-op -Wuseless-cast>)
# GCC 12 takes std::string's own operator+ for overlapping copies once it inlines it at -O2
# and above (GCC bug 105329), a warning that no code of ours can mend
target_compile_options(telvoro_options INTERFACE
    $<$<AND:$<CXX_COMPILER_ID:GNU>,$<VERSION_LESS:$<CXX_COMPILER_VERSION>,13>>:-Wno-restrict>)
if(TELVORO_SANITIZE)
    target_compile_options(telvoro_options INTERFACE
        -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    target_link_options(telvoro_options INTERFACE -fsanitize=address,undefined)
endif()

set(TELVORO_LIBFUZZER OFF)
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    set(TELVORO_LIBFUZZER ON)
endif()

include(GoogleTest)

# telvoro_add_test(name [OWN_MAIN] SOURCES ... LIBS ... [LABELS ...] [TIMEOUT seconds])
# A GoogleTest executable whose cases CTest lists one by one; label "unit" unless told. Each
# case may run TIMEOUT seconds (30 unless told) before CTest stops it as hung.
# OWN_MAIN: the sources bring their own main (one that sets up a Qt application, say).
function(telvoro_add_test name)
    cmake_parse_arguments(arg "OWN_MAIN" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
    if(NOT arg_LABELS)
        set(arg_LABELS unit)
    endif()
    if(NOT arg_TIMEOUT)
        set(arg_TIMEOUT 30)
    endif()
    add_executable(${name} ${arg_SOURCES})
    target_link_libraries(${name} PRIVATE telvoro_options telvoro_test_support ${arg_LIBS}
                                          GTest::gtest GTest::gmock)
    if(NOT arg_OWN_MAIN)
        target_link_libraries(${name} PRIVATE GTest::gtest_main)
    endif()
    gtest_discover_tests(${name}
        WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
        PROPERTIES LABELS "${arg_LABELS}" TIMEOUT ${arg_TIMEOUT}
        DISCOVERY_TIMEOUT 30
        DISCOVERY_MODE PRE_TEST)
endfunction()

# telvoro_add_bench(name SOURCES ... LIBS ...)
function(telvoro_add_bench name)
    cmake_parse_arguments(arg "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${arg_SOURCES})
    target_link_libraries(${name} PRIVATE telvoro_options ${arg_LIBS} benchmark::benchmark)
endfunction()

# telvoro_add_fuzzer(name SOURCES ... LIBS ...)
# With clang a libFuzzer binary that CTest runs for a short while from its seed corpus;
# with any other compiler the same entry point behind a replay main that CTest runs over
# the corpus, so a crash file reproduces everywhere.
function(telvoro_add_fuzzer name)
    cmake_parse_arguments(arg "" "" "SOURCES;LIBS" ${ARGN})
    set(corpus ${CMAKE_CURRENT_SOURCE_DIR}/corpus/${name})
    add_executable(${name} ${arg_SOURCES})
    target_link_libraries(${name} PRIVATE telvoro_options ${arg_LIBS})
    if(TELVORO_LIBFUZZER)
        target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
        target_link_options(${name} PRIVATE -fsanitize=fuzzer)
        set(work ${CMAKE_CURRENT_BINARY_DIR}/corpus-${name})
        file(MAKE_DIRECTORY ${work})
        add_test(NAME fuzz.${name}
                 COMMAND ${name} -max_total_time=${TELVORO_FUZZ_SECONDS} -timeout=10
                         -rss_limit_mb=4096 ${work} ${corpus})
    else()
        target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/fuzz/ReplayMain.cpp)
        add_test(NAME fuzz.${name} COMMAND ${name} ${corpus})
    endif()
    # a libFuzzer run ends by its own -max_total_time; the limit only catches a hang
    math(EXPR limit "${TELVORO_FUZZ_SECONDS} + 120")
    set_tests_properties(fuzz.${name} PROPERTIES LABELS fuzz TIMEOUT ${limit})
endfunction()
set(TELVORO_FUZZ_SECONDS 15 CACHE STRING "How long CTest runs each libFuzzer target")

# What the build knows of the program, for the programs to show: telvoro_build_info's header
# "telvoro/BuildInfo.h".
include(GNUInstallDirs)
string(STRIP "${PROJECT_VERSION} ${TELVORO_RELEASE_STAGE}" TELVORO_VERSION_TEXT)
if(TELVORO_RELEASE_STAGE)
    set(TELVORO_PACKAGE_VERSION "${PROJECT_VERSION}~${TELVORO_RELEASE_STAGE}")
else()
    set(TELVORO_PACKAGE_VERSION "${PROJECT_VERSION}")
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/BuildInfo.h.in
               ${PROJECT_BINARY_DIR}/generated/telvoro/BuildInfo.h @ONLY)
add_library(telvoro_build_info INTERFACE)
target_include_directories(telvoro_build_info INTERFACE ${PROJECT_BINARY_DIR}/generated)
