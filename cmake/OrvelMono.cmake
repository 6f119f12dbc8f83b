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
#   DEPS name what the tests use: the binding libraries whose internal calls
#   the runtime registers (below), and the class registration of the tests'
#   level (an <Area>ClassesTestSupport; without one only the object model's
#   own classes are registered). UNITY_EXCLUDE names sources that compile on
#   their own in a unity build, NO_UNITY keeps the whole executable out (the
#   call gives the reason).
#
# Every executable that links MonoTestSupport gets, once every folder was
# added, the source of its internal-call registration
# (InstallManagedTestInternalCalls), written into the build tree: it names the
# binding libraries of Runtime/ScriptingBindings/Core/InternalCallOrder.inc
# that the executable's link closure holds, so that the runtime registers
# their calls, in the player's order, and no others.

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
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} MonoTestSupport OrvelTestSupport GTest::gtest GTest::gmock)
  set_target_properties(${target} PROPERTIES ENABLE_EXPORTS ON)
  add_dependencies(${target} ManagedTestFixture)
  orvel_link_executable(${target})
  orvel_test_target(${target})
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES TIMEOUT 300)
endfunction()

# The binding libraries, read from the rows of the player's registration order.
set(internal_call_order "${CMAKE_CURRENT_LIST_DIR}/../Runtime/ScriptingBindings/Core/InternalCallOrder.inc")
set_property(DIRECTORY "${CMAKE_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${internal_call_order}")
file(STRINGS "${internal_call_order}" internal_call_rows REGEX "^ORVEL_CALLS_[A-Z]+\\(")
list(TRANSFORM internal_call_rows REPLACE "^ORVEL_CALLS_[A-Z]+\\(([A-Za-z0-9]+),.*$" "\\1")
list(REMOVE_DUPLICATES internal_call_rows)
set(ORVEL_BINDING_LIBRARIES "${internal_call_rows}" CACHE INTERNAL "")

# The internal-call registration of target, which links MonoTestSupport: the
# binding libraries its link closure holds (ORVEL_LINKED_<Library> and
# ORVEL_UNLINKED_<Library>), or, with
# none, the tests' own calls alone.
function(orvel_write_linked_internal_calls target closure)
  set(text "// Written by cmake/OrvelMono.cmake for ${target}: the binding libraries its link closure holds.\n")
  if("CoreBindings" IN_LIST closure)
    foreach(library IN LISTS ORVEL_BINDING_LIBRARIES)
      if(library IN_LIST closure)
        string(APPEND text "#define ORVEL_LINKED_${library}(...) __VA_ARGS__\n"
                           "#define ORVEL_UNLINKED_${library}(...)\n")
      else()
        string(APPEND text "#define ORVEL_LINKED_${library}(...)\n"
                           "#define ORVEL_UNLINKED_${library}(...) __VA_ARGS__\n")
      endif()
    endforeach()
    string(APPEND text "#include \"Runtime/ScriptingBindings/Core/Tests/Support/LinkedInternalCalls.inc\"\n")
  else()
    string(APPEND text "// None: the runtime registers the tests' own internal calls only.\n"
                       "#include \"Runtime/Mono/MonoRuntime.h\"\n"
                       "#include \"Runtime/Mono/Tests/Support/ManagedTestSupport.h\"\n\n"
                       "void InstallManagedTestInternalCalls()\n{\n"
                       "    GetScriptingStartupHooks().registerInternalCalls = &RegisterManagedTestOwnInternalCalls;\n}\n")
  endif()
  set(source "${CMAKE_BINARY_DIR}/LinkedInternalCalls/${target}.cpp")
  file(CONFIGURE OUTPUT "${source}" CONTENT "${text}" @ONLY)
  target_sources(${target} PRIVATE "${source}")
  set_source_files_properties("${source}" TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

# Every executable below dir whose link closure holds MonoTestSupport gets its
# internal-call registration.
function(orvel_add_linked_internal_calls dir)
  get_property(subdirectories DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    orvel_add_linked_internal_calls("${subdirectory}")
  endforeach()
  get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
      orvel_link_closure(${target} closure)
      if("MonoTestSupport" IN_LIST closure)
        orvel_write_linked_internal_calls(${target} "${closure}")
      endif()
    endif()
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY "${CMAKE_SOURCE_DIR}" CALL orvel_add_linked_internal_calls "${CMAKE_SOURCE_DIR}")
