# Links the high test support into every program that links the low library.
function(fixture_environment dir)
  if("Low" IN_LIST closure AND NOT "HighTestSupport" IN_LIST closure)
    target_link_libraries(${target} PRIVATE HighTestSupport)
  endif()
endfunction()
