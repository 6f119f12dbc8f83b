# The Mono scripting runtime (Debian's, with the non-moving collector) and the
# C# compiler that builds the managed test assemblies.
#
# MonoRuntime: an interface target carrying the embedding headers and the
# boehm runtime library.
#
# add_managed_assembly(<Name> OUT_DIR <dir> SOURCES <files>... [REFERENCES <dlls>...] [TARGET <target>]
#                      [DEBUG_PATHMAP <folder>=<name>])
#   Compiles the C# sources into <dir>/<Name>.dll with mcs; a target <Name>
#   (or <target> where given) builds it. REFERENCES are paths of assemblies to
#   link against. DEBUG_PATHMAP also writes the symbol file <Name>.dll.mdb,
#   naming the sources under <folder> as under <name>.
#
# orvel_add_managed_tests(<Target> SOURCES <files>... DEPS <libs>... [UNITY_EXCLUDE <files>...] [NO_UNITY])
#   A GoogleTest executable whose one environment starts the scripting runtime
#   on the managed fixture folder before the tests and stops nothing after.
#   UNITY_EXCLUDE names sources that compile on their own in a unity build,
#   NO_UNITY keeps the whole executable out (the call gives the reason).

find_package(PkgConfig REQUIRED)
pkg_check_modules(MONO REQUIRED mono-2)
find_library(MONO_BOEHM_LIBRARY monoboehm-2.0 REQUIRED HINTS ${MONO_LIBRARY_DIRS})
find_program(MCS mcs REQUIRED)

# The managed fixture folder (Runtime/Mono makes it) and the core library every
# assembly links; named here so that areas configured before Runtime/Mono can
# build their test assemblies on a fresh build tree too.
set(ORVEL_MANAGED_FIXTURE_DIR "${CMAKE_BINARY_DIR}/ManagedFixture/Data" CACHE INTERNAL "")
set(ORVEL_MANAGED_CORLIB "${ORVEL_MANAGED_FIXTURE_DIR}/Managed/mscorlib.dll" CACHE INTERNAL "")

add_library(MonoRuntime INTERFACE)
target_include_directories(MonoRuntime SYSTEM INTERFACE ${MONO_INCLUDE_DIRS})
target_link_libraries(MonoRuntime INTERFACE ${MONO_BOEHM_LIBRARY})

function(add_managed_assembly name)
  cmake_parse_arguments(ARG "" "OUT_DIR;TARGET;DEBUG_PATHMAP" "SOURCES;REFERENCES;DEPENDS" ${ARGN})
  if(NOT ARG_TARGET)
    set(ARG_TARGET ${name})
  endif()
  set(output "${ARG_OUT_DIR}/${name}.dll")
  set(references "")
  foreach(reference IN LISTS ARG_REFERENCES)
    list(APPEND references "-r:${reference}")
  endforeach()
  set(outputs "${output}")
  set(debug "")
  if(ARG_DEBUG_PATHMAP)
    list(APPEND outputs "${output}.mdb")
    set(debug -debug "-pathmap:${ARG_DEBUG_PATHMAP}")
  endif()
  add_custom_command(
    OUTPUT ${outputs}
    COMMAND ${CMAKE_COMMAND} -E make_directory "${ARG_OUT_DIR}"
    COMMAND ${MCS} -noconfig -nologo -target:library -unsafe -nostdlib -r:${ORVEL_MANAGED_CORLIB}
            ${debug} ${references} -out:${output} ${ARG_SOURCES}
    DEPENDS ${ARG_SOURCES} ${ARG_REFERENCES} ${ARG_DEPENDS}
    COMMENT "Compiling managed assembly ${name}.dll"
    VERBATIM)
  add_custom_target(${ARG_TARGET} DEPENDS "${output}")
endfunction()

function(orvel_add_managed_tests target)
  cmake_parse_arguments(ARG "NO_UNITY" "" "SOURCES;DEPS;UNITY_EXCLUDE" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  if(NOT ARG_NO_UNITY)
    orvel_unity_build(${target} TESTS EXCLUDE ${ARG_UNITY_EXCLUDE})
  endif()
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} MonoTestSupport AllClassesTestSupport OrvelTestSupport GTest::gtest GTest::gmock)
  set_target_properties(${target} PROPERTIES ENABLE_EXPORTS ON)
  add_dependencies(${target} ManagedTestFixture)
  orvel_link_executable(${target})
  orvel_test_target(${target})
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES TIMEOUT 300)
endfunction()
