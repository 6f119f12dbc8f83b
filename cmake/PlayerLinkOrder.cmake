# orvel_lead_with_self_binding_libraries(<target>)
#   Names first, among the executable's needed libraries, the system
#   libraries that bind thousands of their own exported symbols at load time
#   (GLEW's entry-point variables, libstdc++'s own functions, vtables and
#   type information). The dynamic linker looks every symbol up
#   along the load order from the executable on, so a library late in it
#   walks the hash tables of every library before it for each of its own
#   symbols: a few milliseconds of a player's start with these libraries twenty
#   to thirty places down. None of them defines a symbol of a library it now
#   precedes (checked with nm -D on the Debian 12 libraries), so every symbol
#   still binds where it did; the executable itself stays first. libssl and
#   libcrypto are not among them: only libcurl needs libssl, and the player
#   opens libcurl when a game first makes a web request (so libssl comes with
#   it) and libcrypto with its first digest. Sanitizer
#   and fuzzing trees are left alone: their runtime must come first.
function(orvel_lead_with_self_binding_libraries target)
  if(ORVEL_SANITIZE OR ORVEL_FUZZ)
    return()
  endif()
  target_link_options(${target} PRIVATE "LINKER:--push-state,--no-as-needed" -lGLEW -lstdc++
                      "LINKER:--pop-state")
endfunction()
