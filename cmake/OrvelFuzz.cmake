# Fuzz targets of the readers of outside data.
#
# orvel_add_fuzz_target(<Name> SOURCES <files>... LIBRARIES <libs>...
#                       [CORPUS <folder>] [WRITTEN_SEEDS] [HALT_ON_UNDEFINED_BEHAVIOUR]
#                       [HOSTILE_INPUTS <folder>] [BELOW_CORE])
#   The sources define LLVMFuzzerTestOneInput (and, with WRITTEN_SEEDS,
#   OrvelWriteFuzzSeeds; see Runtime/Core/Tests/FuzzEntrySupport.h
#   for what entries share). Every build makes <Name>Replay, which feeds each seed
#   once to the entry, and registers the ctest <Name>SeedReplay: the CORPUS
#   folder, or with WRITTEN_SEEDS the corpus the target's writers make in
#   <build>/fuzz-corpus/<Name>. With ORVEL_FUZZ (clang) the libFuzzer
#   executable <Name> is built as well, which with HALT_ON_UNDEFINED_BEHAVIOUR
#   stops at the first report of the undefined-behaviour sanitizer:
#     <Name>Replay --write-seeds seeds && <Name> -max_total_time=600 work seeds
# HOSTILE_INPUTS names a folder of hand-made inputs at the largest counts and
# sizes their format allows; the ctest <Name>HostileInputs replays them, each of
# which must be refused within a second (five in a sanitizer tree) and 64 MB
# (the replay's --limits).
# BELOW_CORE: the libraries are platform layers below the core; the programs
# keep the C++ library's operator new and delete instead of the core's
# (orvel_link_executable), and the sources include Tests/Support/Fuzz/FuzzInput.h.
set(ORVEL_FUZZ_REPLAY_MAIN "${CMAKE_CURRENT_LIST_DIR}/../Tests/Support/Fuzz/JSONFuzzReplayMain.cpp")

function(orvel_add_fuzz_target name)
  cmake_parse_arguments(ARG "WRITTEN_SEEDS;HALT_ON_UNDEFINED_BEHAVIOUR;BELOW_CORE" "CORPUS;HOSTILE_INPUTS" "SOURCES;LIBRARIES" ${ARGN})
  add_executable(${name}Replay ${ARG_SOURCES} "${ORVEL_FUZZ_REPLAY_MAIN}")
  target_link_libraries(${name}Replay PRIVATE ${ARG_LIBRARIES})
  if(NOT ARG_BELOW_CORE)
    orvel_link_executable(${name}Replay)
  endif()

  set(replay_arguments)
  if(ARG_WRITTEN_SEEDS)
    set(seeds "${CMAKE_BINARY_DIR}/fuzz-corpus/${name}")
    list(APPEND replay_arguments --write-seeds "${seeds}" "${seeds}")
  endif()
  if(ARG_CORPUS)
    list(APPEND replay_arguments "${ARG_CORPUS}")
  endif()
  add_test(NAME ${name}SeedReplay COMMAND ${name}Replay ${replay_arguments})
  set_tests_properties(${name}SeedReplay PROPERTIES TIMEOUT 120)
  if(ARG_HOSTILE_INPUTS)
    # A sanitizer's player runs several times slower (the sample's runs there
    # stretch their limits likewise): the same memory, five times the time.
    set(hostile_seconds 1)
    if(ORVEL_SANITIZE)
      set(hostile_seconds 5)
    endif()
    add_test(NAME ${name}HostileInputs COMMAND ${name}Replay --limits ${hostile_seconds} 64 "${ARG_HOSTILE_INPUTS}")
    set_tests_properties(${name}HostileInputs PROPERTIES TIMEOUT 120)
  endif()

  if(ORVEL_FUZZ)
    add_executable(${name} ${ARG_SOURCES})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    if(ARG_HALT_ON_UNDEFINED_BEHAVIOUR)
      target_compile_definitions(${name} PRIVATE ORVEL_FUZZ_HALT_ON_UNDEFINED_BEHAVIOUR=1
                                 ORVEL_UBSAN_SUPPRESSIONS="${CMAKE_SOURCE_DIR}/scripts/ubsan.supp")
    endif()
    target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES})
    if(NOT ARG_BELOW_CORE)
      orvel_link_executable(${name})
    endif()
  endif()
endfunction()
