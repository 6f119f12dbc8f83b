cmake_minimum_required(VERSION 3.25)
# Run with cmake -P: the layer check refuses an upward dependency, naming both
# libraries. CTest expects the refusal's text.
set(ORVEL_ROOT "${CMAKE_CURRENT_LIST_DIR}/../..")
include("${CMAKE_CURRENT_LIST_DIR}/../LayerCheck.cmake")
# Core depending on Math is allowed the other way round only.
orvel_layer_allows(Math Core ok)
if(NOT ok)
  message(FATAL_ERROR "Math may depend on Core")
endif()
orvel_layer_allows(Objects Serialize ok)
if(NOT ok)
  message(FATAL_ERROR "Objects and Serialize form one group")
endif()
orvel_check_layers(Math "${ORVEL_ROOT}/Runtime/Math" DEPS Core ZLIB::ZLIB)
orvel_check_layers(Geometry "${ORVEL_ROOT}/Runtime/Geometry" DEPS Math Core TEST_DEPS SerializeTestSupport)
message(STATUS "allowed dependencies pass")
orvel_check_layers(Geometry "${ORVEL_ROOT}/Runtime/Geometry" DEPS Math Player)
message(STATUS "an upward dependency passed the check")
