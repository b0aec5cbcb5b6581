# lanceur_integrer_fichiers(TARGET FUNCTION FICHIERS key file [key file]... [DEPENDS targets...])
#
# Makes the static library TARGET holding the bytes of every file, read at
# build time, and the function `lanceur::FUNCTION()` returning them as a
# lanceur::TableFichiers (fenetre/fichiers_integres.h), declared in the
# generated header "integres/FUNCTION.h". A file that changes regenerates the
# table. DEPENDS names targets that produce some of the files.

function(lanceur_integrer_fichiers cible fonction)
  cmake_parse_arguments(I "" "" "FICHIERS;DEPENDS" ${ARGN})
  if(NOT TARGET lanceur_integrer_fichiers_outil)
    add_executable(lanceur_integrer_fichiers_outil ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/integrer_fichiers.cpp)
  endif()
  list(LENGTH I_FICHIERS _n)
  math(EXPR _reste "${_n} % 2")
  if(NOT _reste EQUAL 0)
    message(FATAL_ERROR "lanceur_integrer_fichiers: FICHIERS takes key/file pairs")
  endif()
  set(_fichiers)
  set(_liste ${I_FICHIERS})
  while(_liste)
    list(POP_FRONT _liste _cle _fichier)
    list(APPEND _fichiers ${_fichier})
  endwhile()
  set(_dossier ${CMAKE_CURRENT_BINARY_DIR}/${cible}_integres)
  set(_source ${_dossier}/${fonction}.cpp)
  set(_entete ${_dossier}/integres/${fonction}.h)
  add_custom_command(
    OUTPUT ${_source} ${_entete}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${_dossier}/integres
    COMMAND lanceur_integrer_fichiers_outil ${_source} ${_entete} ${fonction} ${I_FICHIERS}
    DEPENDS lanceur_integrer_fichiers_outil ${_fichiers} ${I_DEPENDS}
    COMMENT "Storing the files of ${cible}"
    VERBATIM)
  add_library(${cible} STATIC ${_source})
  set_property(GLOBAL APPEND PROPERTY LANCEUR_INTEGRES "${fonction}=${cible}")
  target_include_directories(${cible} PUBLIC ${_dossier})
  target_link_libraries(${cible} PUBLIC fenetre)
  if(I_DEPENDS)
    add_dependencies(${cible} ${I_DEPENDS})
  endif()
endfunction()
