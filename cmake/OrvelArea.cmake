# Helpers shared by every area of the tree.
#
# orvel_add_area(<Name> [DEPS <libs>...] [PLATFORM_LIBS <libs>...] [TEST_DEPS <libs>...]
#                [TEST_SUPPORT <files>...] [UNITY_EXCLUDE <files>...] [NO_UNITY])
#   Builds one static library from every .cpp/.c below the current folder,
#   except those under Tests/. The area's Tests/*.cpp become <Name>Tests, a
#   GoogleTest executable registered with CTest; TEST_DEPS are areas only the
#   tests link (an area above this one whose machinery the tests drive).
#   TEST_SUPPORT names Tests/ sources (fixture writers) that become the static
#   library <Name>TestSupport, which <Name>Tests and other areas' tests link.
#   UNITY_EXCLUDE names sources (library or Tests/) that compile on their own
#   in a unity build, NO_UNITY keeps the whole library out; the call gives the
#   reason.
#
# orvel_unity_build(<target> LIBRARY|TESTS [EXCLUDE <files>...])
#   Compiles target's sources in batches (see ORVEL_UNITY_BUILD), at the batch
#   size of libraries or of test executables; EXCLUDE names sources that stay
#   on their own.
#
# orvel_link_executable(<target>)
#   Links the global operator new/delete replacements into an executable;
#   a static library would let the linker drop them.
#
# orvel_test_target(<target>)
#   Makes a test executable cheap to compile (done for every area's tests):
#   its sources use the one precompiled header all test executables share
#   (Tests/Support/Precompiled/TestPrecompiled.h) and are optimised with
#   ORVEL_TEST_OPTIMIZATION; the libraries they test keep the build type's.

set(ORVEL_ROOT "${CMAKE_CURRENT_LIST_DIR}/..")
include("${CMAKE_CURRENT_LIST_DIR}/LayerCheck.cmake")
set_property(GLOBAL PROPERTY ORVEL_AREAS "")

# GCC takes a precompiled header whatever extra definitions a target adds (an
# area's interface definitions); clang insists on identical ones, so its builds
# (the fuzz tree) go without.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(test_pch_default ON)
else()
  set(test_pch_default OFF)
endif()
option(ORVEL_TEST_PCH "Compile the test sources with one shared precompiled header" ${test_pch_default})
set(ORVEL_TEST_OPTIMIZATION "-Og" CACHE STRING
    "Optimisation flags of test sources (empty: the build type's, as for the libraries)")

# Unity builds: each library and test executable compiles its sources in
# batches, one compiler run per batch, so that the headers they share are read
# once a batch instead of once a file. A unity build needs the names of a
# file's anonymous namespace and its static helpers to be unique in its area,
# and lets a file lean on an include of its batch mate: the sanitizer and fuzz
# trees build file by file, so a missing include still fails there. The batch
# sizes were chosen by timing the compiles (README).
if(ORVEL_SANITIZE OR ORVEL_FUZZ)
  set(unity_default OFF)
else()
  set(unity_default ON)
endif()
option(ORVEL_UNITY_BUILD "Compile each area's sources in batches (unity build)" ${unity_default})
# ccache caches compiles that use a precompiled header only with these.
set(ORVEL_PCH_CCACHE_SLOPPINESS
    "CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime")
set(ORVEL_UNITY_BATCH_SIZE 16 CACHE STRING "Sources per unity batch of a library")
set(ORVEL_TEST_UNITY_BATCH_SIZE 8 CACHE STRING "Sources per unity batch of a test executable")

function(orvel_unity_build target kind)
  cmake_parse_arguments(ARG "" "" "EXCLUDE" ${ARGN})
  if(NOT ORVEL_UNITY_BUILD)
    return()
  endif()
  if(kind STREQUAL "TESTS")
    set(batch ${ORVEL_TEST_UNITY_BATCH_SIZE})
  else()
    set(batch ${ORVEL_UNITY_BATCH_SIZE})
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${batch})
  if(kind STREQUAL "TESTS" AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # Test batches only: gcc takes a batch's sources for headers, so each TEST_F
    # over a fixture in its file's anonymous namespace would warn, though defined once.
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
  if(ARG_EXCLUDE)
    set_source_files_properties(${ARG_EXCLUDE} TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endif()
endfunction()

function(orvel_add_area name)
  cmake_parse_arguments(ARG "NO_UNITY" "" "DEPS;PLATFORM_LIBS;TEST_DEPS;TEST_SUPPORT;UNITY_EXCLUDE" ${ARGN})
  orvel_check_layers(${name} "${CMAKE_CURRENT_SOURCE_DIR}" DEPS ${ARG_DEPS} TEST_DEPS ${ARG_TEST_DEPS})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.c")
  list(FILTER sources EXCLUDE REGEX "/Tests/")
  # Subfolders that build a library of their own keep their sources.
  file(GLOB_RECURSE nested_lists "${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt")
  foreach(nested IN LISTS nested_lists)
    get_filename_component(nested_dir "${nested}" DIRECTORY)
    list(FILTER sources EXCLUDE REGEX "^${nested_dir}/")
  endforeach()
  list(FILTER sources EXCLUDE REGEX "/NewDelete/")
  list(TRANSFORM ARG_UNITY_EXCLUDE PREPEND "${CMAKE_CURRENT_SOURCE_DIR}/")
  if(sources)
    add_library(${name} STATIC ${sources})
    if(NOT ARG_NO_UNITY)
      orvel_unity_build(${name} LIBRARY EXCLUDE ${ARG_UNITY_EXCLUDE})
    endif()
    set(scope PUBLIC)
  else()
    add_library(${name} INTERFACE)
    set(scope INTERFACE)
  endif()
  target_include_directories(${name} ${scope} "${ORVEL_ROOT}")
  target_link_libraries(${name} ${scope} ${ARG_DEPS} ${ARG_PLATFORM_LIBS} Threads::Threads ${CMAKE_DL_LIBS})

  file(GLOB test_sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/Tests/*.cpp")
  if(ARG_TEST_SUPPORT)
    list(TRANSFORM ARG_TEST_SUPPORT PREPEND "${CMAKE_CURRENT_SOURCE_DIR}/")
    list(REMOVE_ITEM test_sources ${ARG_TEST_SUPPORT})
    add_library(${name}TestSupport STATIC ${ARG_TEST_SUPPORT})
    orvel_unity_build(${name}TestSupport TESTS EXCLUDE ${ARG_UNITY_EXCLUDE})
    target_link_libraries(${name}TestSupport PUBLIC ${name} GTest::gtest)
    list(APPEND ARG_TEST_DEPS ${name}TestSupport)
  endif()
  if(test_sources)
    set_property(GLOBAL APPEND PROPERTY ORVEL_AREAS "${name}")
    set_property(GLOBAL PROPERTY ORVEL_AREA_TESTS_${name} "${test_sources}")
    set_property(GLOBAL PROPERTY ORVEL_AREA_TEST_DEPS_${name} "${ARG_TEST_DEPS}")
    set_property(GLOBAL PROPERTY ORVEL_AREA_UNITY_EXCLUDE_${name} "${ARG_UNITY_EXCLUDE}")
  endif()
endfunction()

function(orvel_link_executable target)
  target_link_libraries(${target} PRIVATE OrvelNewDelete)
endfunction()

# The owner of the shared precompiled header: a trivial executable with the
# test executables' exact compile flags (a precompiled header is only valid
# for the flags it was made with), linked to nothing that needs building.
function(orvel_add_test_precompiled_header)
  if(NOT ORVEL_TEST_PCH OR TARGET OrvelTestPrecompiled)
    return()
  endif()
  add_executable(OrvelTestPrecompiled EXCLUDE_FROM_ALL "${ORVEL_ROOT}/Tests/Support/Precompiled/Owner.cpp")
  target_include_directories(OrvelTestPrecompiled PRIVATE "${ORVEL_ROOT}")
  target_link_libraries(OrvelTestPrecompiled PRIVATE GTest::gtest Threads::Threads)
  target_precompile_headers(OrvelTestPrecompiled PRIVATE
                            "${ORVEL_ROOT}/Tests/Support/Precompiled/TestPrecompiled.h")
  orvel_test_compile_flags(OrvelTestPrecompiled)
  if(ORVEL_TEST_PCH AND CCACHE_PROGRAM)
    # The precompiled header holds the absolute paths of the headers it was
    # made from: a copy cached for another checkout (the build script shares
    # the cache between checkouts through a base directory) would bring that
    # checkout's headers, which then meet this one's twice. Its compile is
    # therefore cached under its own paths.
    set_target_properties(OrvelTestPrecompiled PROPERTIES CXX_COMPILER_LAUNCHER
      "env;-u;CCACHE_BASEDIR;${ORVEL_PCH_CCACHE_SLOPPINESS};${CCACHE_PROGRAM}")
  endif()
endfunction()

function(orvel_test_compile_flags target)
  # No <target>_EXPORTS definition: every test target compiles with the same flags.
  set_target_properties(${target} PROPERTIES DEFINE_SYMBOL "")
  if(ORVEL_TEST_OPTIMIZATION)
    separate_arguments(optimization UNIX_COMMAND "${ORVEL_TEST_OPTIMIZATION}")
    target_compile_options(${target} PRIVATE ${optimization})
  endif()
  if(ORVEL_TEST_PCH AND CCACHE_PROGRAM)
    set_target_properties(${target} PROPERTIES CXX_COMPILER_LAUNCHER
      "env;${ORVEL_PCH_CCACHE_SLOPPINESS};${CCACHE_PROGRAM}")
  endif()
endfunction()

function(orvel_test_target target)
  orvel_add_test_precompiled_header()
  orvel_test_compile_flags(${target})
  if(ORVEL_TEST_PCH)
    target_precompile_headers(${target} REUSE_FROM OrvelTestPrecompiled)
  endif()
endfunction()

# Test executables are made once every area exists, so that a test may link
# the areas above its own (a fixture writer, say).
function(orvel_add_area_tests)
  get_property(areas GLOBAL PROPERTY ORVEL_AREAS)
  foreach(name IN LISTS areas)
    get_property(test_sources GLOBAL PROPERTY ORVEL_AREA_TESTS_${name})
    get_property(test_deps GLOBAL PROPERTY ORVEL_AREA_TEST_DEPS_${name})
    get_property(unity_exclude GLOBAL PROPERTY ORVEL_AREA_UNITY_EXCLUDE_${name})
    add_executable(${name}Tests ${test_sources})
    orvel_unity_build(${name}Tests TESTS EXCLUDE ${unity_exclude})
    target_link_libraries(${name}Tests PRIVATE ${name} ${test_deps} OrvelTestSupport GTest::gtest GTest::gmock)
    # Export the executable's symbols so that native stack traces can name them.
    set_target_properties(${name}Tests PROPERTIES ENABLE_EXPORTS ON)
    orvel_link_executable(${name}Tests)
    orvel_test_target(${name}Tests)
    gtest_discover_tests(${name}Tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                         PROPERTIES TIMEOUT 300)
  endforeach()
endfunction()

# The seed writers and seed replays of the fuzz entries are test programs too:
# unless the fuzzers themselves are built, every executable in a Tests/Fuzz
# folder below dir compiles with ORVEL_TEST_OPTIMIZATION, and the replay main
# they share (ORVEL_FUZZ_REPLAY_MAIN) is compiled once for all of them. Called
# once, after every folder was added.
function(orvel_fuzz_programs_as_tests dir)
  get_property(subdirectories DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    orvel_fuzz_programs_as_tests("${subdirectory}")
  endforeach()
  if(ORVEL_FUZZ OR NOT ORVEL_TEST_OPTIMIZATION OR NOT dir MATCHES "/Tests/Fuzz$")
    return()
  endif()
  separate_arguments(optimization UNIX_COMMAND "${ORVEL_TEST_OPTIMIZATION}")
  get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
      target_compile_options(${target} PRIVATE ${optimization})
      orvel_share_fuzz_replay_main(${target} "${optimization}")
    endif()
  endforeach()
endfunction()

function(orvel_share_fuzz_replay_main target optimization)
  get_target_property(sources ${target} SOURCES)
  set(kept "")
  foreach(source IN LISTS sources)
    if(NOT source MATCHES "(^|/)JSONFuzzReplayMain\\.cpp$")
      list(APPEND kept "${source}")
    endif()
  endforeach()
  if(kept STREQUAL sources)
    return()
  endif()
  if(NOT TARGET OrvelFuzzReplayMain)
    add_library(OrvelFuzzReplayMain OBJECT "${ORVEL_FUZZ_REPLAY_MAIN}")
    target_compile_options(OrvelFuzzReplayMain PRIVATE ${optimization})
  endif()
  set_property(TARGET ${target} PROPERTY SOURCES ${kept} $<TARGET_OBJECTS:OrvelFuzzReplayMain>)
endfunction()

# Every library that target links, directly or through the libraries it links
# (generator expressions such as $<LINK_ONLY:...> unwrapped), into out_var.
function(orvel_link_closure target out_var)
  set(closure "")
  get_target_property(pending ${target} LINK_LIBRARIES)
  if(NOT pending)
    set(pending "")
  endif()
  while(pending)
    list(POP_FRONT pending item)
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" item "${item}")
    if(item IN_LIST closure OR NOT TARGET "${item}")
      continue()
    endif()
    list(APPEND closure "${item}")
    get_target_property(links "${item}" INTERFACE_LINK_LIBRARIES)
    if(links)
      list(APPEND pending ${links})
    endif()
  endwhile()
  set(${out_var} "${closure}" PARENT_SCOPE)
endfunction()

# The test main starts only what test-support libraries register with it
# (Tests/Support/TestEnvironment.h): every test program below dir that links
# the test main and the file system, and no file-system environment of its
# own, gets the environment of the highest of these it links: the shell's
# handler (FileSystemTestSupport), the files (FilesEnvironmentTestSupport, which
# also joins the caching manager's threads), the file system alone
# (FileIOEnvironmentTestSupport, the POSIX handler). Called once, after every
# folder was added.
function(orvel_add_file_system_test_environment dir)
  get_property(subdirectories DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    orvel_add_file_system_test_environment("${subdirectory}")
  endforeach()
  get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type STREQUAL "EXECUTABLE")
      continue()
    endif()
    orvel_link_closure(${target} closure)
    if(NOT "OrvelTestSupport" IN_LIST closure OR "FileSystemTestSupport" IN_LIST closure
       OR "FilesEnvironmentTestSupport" IN_LIST closure OR "FileIOEnvironmentTestSupport" IN_LIST closure)
      continue()
    endif()
    orvel_add_shell_file_system_environment(${target} "${closure}")
    orvel_add_files_file_system_environment(${target} "${closure}")
    orvel_add_file_io_environment(${target} "${closure}")
  endforeach()
endfunction()

function(orvel_add_shell_file_system_environment target closure)
  if("OSXFileSystem" IN_LIST closure)
    target_link_libraries(${target} PRIVATE FileSystemTestSupport)
  endif()
endfunction()

function(orvel_add_files_file_system_environment target closure)
  if("Files" IN_LIST closure AND NOT "OSXFileSystem" IN_LIST closure)
    target_link_libraries(${target} PRIVATE FilesEnvironmentTestSupport)
  endif()
endfunction()

function(orvel_add_file_io_environment target closure)
  if("FileIO" IN_LIST closure AND NOT "Files" IN_LIST closure AND NOT "OSXFileSystem" IN_LIST closure)
    target_link_libraries(${target} PRIVATE FileIOEnvironmentTestSupport)
  endif()
endfunction()
