# Shared build rules. Folders add no per-file lists: sources are found by glob,
# so adding a file to a folder needs no edit here.

find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(GTest REQUIRED)

set(KELO_TEST_BIN_DIR "${CMAKE_BINARY_DIR}/testbin")
file(MAKE_DIRECTORY "${KELO_TEST_BIN_DIR}")

set(KELO_WARNINGS -Wall -Wextra)

# Debug information is most of what every test program weighs, and the suite
# links well over a hundred of them in each of four builds: compressed, a whole
# test run fits on a small disk. Debuggers and the sanitizers' reports read it.
include(CheckLinkerFlag)
check_linker_flag(CXX -gz KELO_LINKER_HAS_GZ)
if(KELO_LINKER_HAS_GZ)
  add_compile_options(-gz)
  add_link_options(-gz)
endif()

if(KELO_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

if(KELO_TSAN)
  if(KELO_SANITIZE)
    message(FATAL_ERROR "KELO_TSAN and KELO_SANITIZE cannot be combined")
  endif()
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

# The harnesses need every library instrumented for coverage; the harnesses
# themselves link libFuzzer (tests/fuzz).
if(KELO_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "KELO_FUZZ needs clang (the fuzz preset selects it)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# Applies the project's include root and warnings to a target of our own.
function(kelo_target_defaults target)
  target_include_directories(${target} PUBLIC "${CMAKE_SOURCE_DIR}")
  target_compile_options(${target} PRIVATE ${KELO_WARNINGS})
  target_compile_definitions(${target} PRIVATE
    KELO_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    KELO_BINARY_DIR="${CMAKE_BINARY_DIR}"
    KELO_TEST_BIN_DIR="${KELO_TEST_BIN_DIR}")
endfunction()

# kelo_library(<name> [LIBS <libraries>...] [BASE <files>... [BASE_LIBS <libraries>...]])
# Builds every .cpp under the current folder (recursively) into a static library,
# then builds the folder's tests from tests/<same relative folder>/:
#   *_test.cpp  one GoogleTest executable each, registered with CTest;
#   *_tool.cpp  one helper executable each (second processes, fixtures), in testbin/;
#   other .cpp  shared by that folder's tests and tools.
# The BASE files (relative to the folder) form <name>_base instead, which links
# only BASE_LIBS and which <name> links: a program that must start fast (the
# kelo front) links the base libraries alone, without LIBS's shared libraries.
function(kelo_library name)
  cmake_parse_arguments(ARG "" "" "LIBS;TEST_LIBS;BASE;BASE_LIBS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.c")
  if(ARG_BASE)
    list(TRANSFORM ARG_BASE PREPEND "${CMAKE_CURRENT_SOURCE_DIR}/")
    list(REMOVE_ITEM srcs ${ARG_BASE})
    add_library(${name}_base STATIC ${ARG_BASE})
    kelo_target_defaults(${name}_base)
    target_link_libraries(${name}_base PUBLIC ${ARG_BASE_LIBS})
    list(APPEND ARG_LIBS ${name}_base)
  endif()
  if(srcs)
    add_library(${name} STATIC ${srcs})
  else()
    add_library(${name} INTERFACE)
  endif()
  if(srcs)
    kelo_target_defaults(${name})
    target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  else()
    target_include_directories(${name} INTERFACE "${CMAKE_SOURCE_DIR}")
    target_link_libraries(${name} INTERFACE ${ARG_LIBS})
  endif()
  set_property(GLOBAL APPEND PROPERTY KELO_LIBRARIES ${name})

  file(RELATIVE_PATH rel "${CMAKE_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}")
  kelo_folder_tests(${name} "${rel}" ${name} ${ARG_TEST_LIBS})
endfunction()

# kelo_folder_tests(<prefix> <relative folder> <libraries>...)
function(kelo_folder_tests prefix rel)
  set(libs ${ARGN})
  set(tdir "${CMAKE_SOURCE_DIR}/tests/${rel}")
  file(GLOB tests CONFIGURE_DEPENDS "${tdir}/*_test.cpp")
  file(GLOB tools CONFIGURE_DEPENDS "${tdir}/*_tool.cpp")
  file(GLOB all CONFIGURE_DEPENDS "${tdir}/*.cpp")
  set(support ${all})
  if(tests)
    list(REMOVE_ITEM support ${tests})
  endif()
  if(tools)
    list(REMOVE_ITEM support ${tools})
  endif()
  set(extra)
  if(TARGET kelo_testsupport)
    list(APPEND extra kelo_testsupport)
  endif()
  if(support)
    add_library(${prefix}_testlib STATIC ${support})
    kelo_target_defaults(${prefix}_testlib)
    target_link_libraries(${prefix}_testlib PUBLIC ${libs} ${extra} GTest::gtest GTest::gmock Threads::Threads)
    list(APPEND extra ${prefix}_testlib)
  endif()
  foreach(t IN LISTS tests)
    get_filename_component(base "${t}" NAME_WE)
    set(exe "${prefix}_${base}")
    add_executable(${exe} "${t}")
    kelo_target_defaults(${exe})
    target_link_libraries(${exe} PRIVATE ${libs} ${extra} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
    set_target_properties(${exe} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${KELO_TEST_BIN_DIR}")
    add_test(NAME ${exe} COMMAND ${exe} WORKING_DIRECTORY "${KELO_TEST_BIN_DIR}")
    set_tests_properties(${exe} PROPERTIES TIMEOUT 120)
  endforeach()
  foreach(t IN LISTS tools)
    get_filename_component(base "${t}" NAME_WE)
    string(REGEX REPLACE "_tool$" "" base "${base}")
    add_executable(${base} "${t}")
    kelo_target_defaults(${base})
    target_link_libraries(${base} PRIVATE ${libs} ${extra} Threads::Threads)
    set_target_properties(${base} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${KELO_TEST_BIN_DIR}")
  endforeach()
endfunction()

# kelo_program(<name> SOURCES <files>... LIBS <libraries>...): one of the shipped programs.
function(kelo_program name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  kelo_target_defaults(${name})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bin")
endfunction()

# Debian libraries, found once for every folder.
pkg_check_modules(KELO_CAIRO REQUIRED IMPORTED_TARGET cairo pangocairo pango fontconfig)
pkg_check_modules(KELO_JSONCPP REQUIRED IMPORTED_TARGET jsoncpp)
pkg_check_modules(KELO_CURL REQUIRED IMPORTED_TARGET libcurl)
pkg_check_modules(KELO_MINIZIP REQUIRED IMPORTED_TARGET minizip zlib)
pkg_check_modules(KELO_SQLITE REQUIRED IMPORTED_TARGET sqlite3)
pkg_check_modules(KELO_PUGIXML REQUIRED IMPORTED_TARGET pugixml)
# Linked in: the shared library brings ICU's three libraries (30 MB of tables to
# map and relocate at every start) for Unicode regexes that nothing here uses.
set(Boost_USE_STATIC_LIBS ON)
find_package(Boost REQUIRED COMPONENTS regex)
find_package(benchmark QUIET)
include(${CMAKE_CURRENT_LIST_DIR}/resources.cmake)
