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
#   the runtime registers and the libraries whose classes it registers (below),
#   or a class registration of the tests' own (an <Area>ClassesTestSupport). UNITY_EXCLUDE names sources that compile on
#   their own in a unity build, NO_UNITY keeps the whole executable out (the
#   call gives the reason).
#
# Every executable that links MonoTestSupport gets, once every folder was
# added, the source of its registrations, written into the build tree: of the
# internal calls (InstallManagedTestInternalCalls), naming the binding
# libraries of Runtime/ScriptingBindings/Core/InternalCallOrder.inc that the
# executable's link closure holds, so that the runtime registers their calls,
# in the player's order, and no others; and, unless it names a class
# registration of its own, of the classes of the libraries it links
# (ORVEL_CORE_CLASS_LIBRARIES below).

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

# The library that defines each core class of the class list
# (Runtime/Objects/ClassList.inc), by class ID, and the library that registers
# each module's classes (RegisterModuleClasses_<Module>): a runtime-started
# test program that names no class registration of its own (an
# <Area>ClassesTestSupport) registers the classes of the libraries it links.
set(ORVEL_CORE_CLASS_LIBRARIES
  "Objects 1 2 3 4 6 8 9 18 49 78 98 130 224"
  "Serialize 147 150"
  "Settings 5 47 129 141"
  "Mono 114 115 116"
  "Files 142 290"
  "Textures 27 28 72 84 89 117 171"
  "Shaders 21 48 94 109 200"
  "Renderers 25"
  "Meshes 23 33 43 137"
  "Graphics 96 120 205 212 213"
  "Lighting 45 104 108 119 121 122 123 124 125 157 215 220 258"
  "Rendering 20 30 41 192"
  "LegacyGUI 92 131 133"
  "Input 13"
  "Director 320"
  "Trees 182 226 227 228"
  "Procedural 184 185 186"
  "LegacyNetworking 148 149 155"
  "Player 300")
set(ORVEL_MODULE_CLASS_LIBRARIES
  "AI AI" "Animation Animation" "Audio Audio" "Cloud OrvelConnect OrvelAds CloudWebServices OrvelAnalytics"
  "Cluster ClusterRenderer ClusterInput" "IMGUI IMGUI" "Mono JSONSerialize" "OSXNScreen NScreen"
  "ParticleSystem ParticleSystem" "ParticlesLegacy ParticlesLegacy" "Physics Physics" "Physics2D Physics2D"
  "Player QNET VR" "Rendering Umbra" "Terrain Terrain" "TerrainPhysics TerrainPhysics" "TextRendering TextRendering"
  "UI UI" "WebRequest OrvelWebRequest")

# Every core class of the class list has its library above: a class added to
# the list without one would be left out of those programs' registration.
set(class_list "${CMAKE_CURRENT_LIST_DIR}/../Runtime/Objects/ClassList.inc")
set(module_list "${CMAKE_CURRENT_LIST_DIR}/../Runtime/Core/Modules/ModuleList.inc")
set_property(DIRECTORY "${CMAKE_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${class_list}" "${module_list}")
file(STRINGS "${class_list}" class_list_rows REGEX "^ORVEL_(CLASS|MODULE_BEGIN|MODULE_END)\\(")
set(listed_core_classes "")
foreach(row IN LISTS ORVEL_CORE_CLASS_LIBRARIES)
  string(REPLACE " " ";" row "${row}")
  list(POP_FRONT row library)
  list(APPEND listed_core_classes ${row})
endforeach()
set(in_module OFF)
foreach(row IN LISTS class_list_rows)
  if(row MATCHES "^ORVEL_MODULE_BEGIN")
    set(in_module ON)
  elseif(row MATCHES "^ORVEL_MODULE_END")
    set(in_module OFF)
  elseif(NOT in_module AND row MATCHES "^ORVEL_CLASS\\(([0-9]+), ([A-Za-z0-9]+),")
    if(NOT CMAKE_MATCH_1 IN_LIST listed_core_classes)
      message(FATAL_ERROR "cmake/OrvelMono.cmake: the core class ${CMAKE_MATCH_2} (${CMAKE_MATCH_1}) of the class list "
                          "has no library in ORVEL_CORE_CLASS_LIBRARIES")
    endif()
  endif()
endforeach()
file(STRINGS "${module_list}" module_order REGEX "^ORVEL_MODULE\\(")
list(TRANSFORM module_order REPLACE "^ORVEL_MODULE\\(([A-Za-z0-9]+),.*$" "\\1")
set(ORVEL_MODULE_ORDER "${module_order}" CACHE INTERNAL "")

# The class registration of target, whose link closure holds no class
# registration of its own: the core classes of the libraries it links (in list
# order; the object model's own classes are those of Objects and Serialize,
# which every such program links) and the classes of the modules whose
# libraries it links (in module order), installed before main. Each class is
# registered once: RegisterObjectModelClasses is not called besides, as its
# rows are among these.
function(orvel_linked_class_registration closure out_var)
  set(ids "")
  foreach(row IN LISTS ORVEL_CORE_CLASS_LIBRARIES)
    string(REPLACE " " ";" row "${row}")
    list(POP_FRONT row library)
    if(library IN_LIST closure OR library STREQUAL "Objects" OR library STREQUAL "Serialize")
      list(APPEND ids ${row})
    endif()
  endforeach()
  set(modules "")
  foreach(module IN LISTS ORVEL_MODULE_ORDER)
    foreach(row IN LISTS ORVEL_MODULE_CLASS_LIBRARIES)
      string(REPLACE " " ";" row "${row}")
      list(POP_FRONT row library)
      if(module IN_LIST row AND library IN_LIST closure)
        list(APPEND modules ${module})
      endif()
    endforeach()
  endforeach()
  list(JOIN ids ", " id_text)
  string(CONCAT text "\n// The classes of the libraries it links.\n"
           "#include \"Runtime/Objects/ClassListRegistration.h\"\n"
           "#include \"Runtime/Objects/Tests/TestClassRegistration.h\"\n\n")
  foreach(module IN LISTS modules)
    string(APPEND text "void RegisterModuleClasses_${module}();\n")
  endforeach()
  string(APPEND text "\nnamespace\n{\n"
                     "ORVEL_DEFINE_CLASS_REGISTRATION(RegisterLinkedCoreClasses, ${id_text})\n\n"
                     "void RegisterLinkedClasses()\n{\n"
                     "    RegisterLinkedCoreClasses();\n")
  foreach(module IN LISTS modules)
    string(APPEND text "    RegisterModuleClasses_${module}();\n")
  endforeach()
  string(APPEND text "}\n\n"
                     "const bool gLinkedClassesInstalled = (TestClassRegistration() = &RegisterLinkedClasses, true);\n}\n")
  set(${out_var} "${text}" PARENT_SCOPE)
endfunction()

# The internal-call registration of target, which links MonoTestSupport: the
# binding libraries its link closure holds (ORVEL_LINKED_<Library> and
# ORVEL_UNLINKED_<Library>), or, with none, the tests' own calls alone; and,
# where it names no class registration of its own, that of the classes it links.
function(orvel_write_managed_test_registration target closure)
  set(text "// Written by cmake/OrvelMono.cmake for ${target}: what its link closure holds.\n")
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
    string(APPEND text "// No binding library: the runtime registers the tests' own internal calls only.\n"
                       "#include \"Runtime/Mono/MonoRuntime.h\"\n"
                       "#include \"Runtime/Mono/Tests/Support/ManagedTestSupport.h\"\n\n"
                       "void InstallManagedTestInternalCalls()\n{\n"
                       "    GetScriptingStartupHooks().registerInternalCalls = &RegisterManagedTestOwnInternalCalls;\n}\n")
  endif()
  set(own_classes OFF)
  foreach(item IN LISTS closure)
    if(item MATCHES "ClassesTestSupport$")
      set(own_classes ON)
    endif()
  endforeach()
  if(NOT own_classes)
    orvel_linked_class_registration("${closure}" classes)
    string(APPEND text "${classes}")
  endif()
  set(source "${CMAKE_BINARY_DIR}/ManagedTestRegistration/${target}.cpp")
  file(CONFIGURE OUTPUT "${source}" CONTENT "${text}" @ONLY)
  target_sources(${target} PRIVATE "${source}")
  set_source_files_properties("${source}" TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

# Every executable below dir whose link closure holds MonoTestSupport gets its
# registration.
function(orvel_add_managed_test_registrations dir)
  get_property(subdirectories DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    orvel_add_managed_test_registrations("${subdirectory}")
  endforeach()
  get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
      orvel_link_closure(${target} closure)
      if("MonoTestSupport" IN_LIST closure)
        orvel_write_managed_test_registration(${target} "${closure}")
      endif()
    endif()
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY "${CMAKE_SOURCE_DIR}" CALL orvel_add_managed_test_registrations "${CMAKE_SOURCE_DIR}")
