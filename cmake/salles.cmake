# The rooms of src/ and the rooms each one names in its targets' link
# libraries, written for the include check of the test suite
# (cmake/verifier_salles.cmake): a header-only edge is invisible to the
# linker, so the check reads the #include lines against these names.
#
# lanceur_ecrire_salles(FICHIER room...) writes FICHIER as a CMake script
# setting SALLES (the rooms), PERMISES_<room> (the room and the rooms its
# targets link directly) and INTEGRE_<function> (the room whose target
# stores the files of the generated header integres/<function>.h).

function(lanceur_ecrire_salles fichier)
  set(_salles ${ARGN})
  foreach(_salle IN LISTS _salles)
    get_property(_cibles DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${_salle} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(_cible IN LISTS _cibles)
      set(_salle_de_${_cible} ${_salle})
    endforeach()
  endforeach()

  set(_texte "set(SALLES \"${_salles}\")\n")
  foreach(_salle IN LISTS _salles)
    set(_permises ${_salle})
    get_property(_cibles DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${_salle} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(_cible IN LISTS _cibles)
      get_target_property(_liens ${_cible} LINK_LIBRARIES)
      get_target_property(_liens_interface ${_cible} INTERFACE_LINK_LIBRARIES)
      foreach(_lien IN LISTS _liens _liens_interface)
        string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" _lien "${_lien}")
        if(DEFINED _salle_de_${_lien})
          list(APPEND _permises ${_salle_de_${_lien}})
        endif()
      endforeach()
    endforeach()
    list(REMOVE_DUPLICATES _permises)
    string(MAKE_C_IDENTIFIER "${_salle}" _id)
    string(APPEND _texte "set(PERMISES_${_id} \"${_permises}\")\n")
  endforeach()

  get_property(_integres GLOBAL PROPERTY LANCEUR_INTEGRES)
  foreach(_paire IN LISTS _integres)
    string(REPLACE "=" ";" _paire "${_paire}")
    list(GET _paire 0 _fonction)
    list(GET _paire 1 _cible)
    if(DEFINED _salle_de_${_cible})
      string(APPEND _texte "set(INTEGRE_${_fonction} \"${_salle_de_${_cible}}\")\n")
    endif()
  endforeach()
  file(WRITE ${fichier} "${_texte}")
endfunction()
