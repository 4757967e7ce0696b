# Compiler settings shared by every target of the project.
add_library(tunevane_common INTERFACE)
target_compile_options(tunevane_common INTERFACE
    -Wall -Wextra -Wpedantic -Wold-style-cast -Wnon-virtual-dtor)
target_compile_definitions(tunevane_common INTERFACE
    QT_NO_CAST_TO_ASCII
    QT_NO_CONTEXTLESS_CONNECT
    QT_NO_NARROWING_CONVERSIONS_IN_CONNECT)

# The program's own code spells out every text's encoding; tests, whose tables are mostly literals, may not.
add_library(tunevane_strict_strings INTERFACE)
target_compile_definitions(tunevane_strict_strings INTERFACE QT_NO_CAST_FROM_ASCII QT_USE_QSTRINGBUILDER)

option(TUNEVANE_WERROR "Treat warnings as errors" OFF)
if(TUNEVANE_WERROR)
    target_compile_options(tunevane_common INTERFACE -Werror)
endif()

option(TUNEVANE_SANITIZE "Build with address and undefined-behaviour sanitizers" OFF)
if(TUNEVANE_SANITIZE)
    target_compile_options(tunevane_common INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer)
    target_link_options(tunevane_common INTERFACE -fsanitize=address,undefined)
endif()

# Fuzz targets (fuzz/run) need clang's libFuzzer; every library they link is instrumented for it.
option(TUNEVANE_FUZZ "Build the fuzz targets under fuzz/ (clang only)" OFF)
if(TUNEVANE_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "TUNEVANE_FUZZ needs clang: configure with -DCMAKE_CXX_COMPILER=clang++.")
    endif()
    # An undefined-behaviour report must stop the run, or libFuzzer never counts it as a finding.
    target_compile_options(tunevane_common INTERFACE
        -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    target_link_options(tunevane_common INTERFACE -fsanitize=address,undefined)
endif()

# A layer library from the sources (and forms) of its folder, linking what it uses.
function(tunevane_add_layer name)
    file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h"
        "${CMAKE_CURRENT_SOURCE_DIR}/*.ui")
    if(NOT sources)
        message(FATAL_ERROR "The layer ${name} in ${CMAKE_CURRENT_SOURCE_DIR} has no sources.")
    endif()
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}")
    target_link_libraries(${name} PUBLIC tunevane_common ${ARGN} PRIVATE tunevane_strict_strings)
endfunction()
