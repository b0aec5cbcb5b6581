# cmake -DSOURCES=<src folder> -DSALLES_FICHIER=<salles.cmake> -P verifier_salles.cmake
#
# Fails when a file of a room includes a header of a room that none of its
# room's targets links (see cmake/salles.cmake), when a file outside
# src/systeme includes an operating-system header, or when one outside
# src/fenetre includes a header of the window toolkit.

cmake_minimum_required(VERSION 3.25)
include(${SALLES_FICHIER})

# The deepest room whose folder holds `chemin` (relative to src/), or "".
function(salle_de chemin sortie)
  set(_meilleure "")
  foreach(_salle IN LISTS SALLES)
    string(LENGTH "${_salle}" _n)
    string(LENGTH "${_meilleure}" _m)
    if(chemin MATCHES "^${_salle}/" AND _n GREATER _m)
      set(_meilleure ${_salle})
    endif()
  endforeach()
  set(${sortie} "${_meilleure}" PARENT_SCOPE)
endfunction()

set(_systeme_os "^(unistd|fcntl|dlfcn|dirent|poll|pwd|spawn|pthread|termios|wchar|windows|winbase|winternl|shlobj|shellapi|tlhelp32|bcrypt|io|direct)\\.h$|^(sys|linux|asm|arpa|netinet|net)/")
set(_boite_outils "^(gtk|gdk|gdk-pixbuf|glib|glib-object|gio|webkit2|libsoup|jsc|X11)/|^glib\\.h$|^glib-object\\.h$")

set(_fautes "")
file(GLOB_RECURSE _fichiers RELATIVE ${SOURCES} ${SOURCES}/*.h ${SOURCES}/*.cpp)
foreach(_fichier IN LISTS _fichiers)
  salle_de("${_fichier}" _salle)
  if(_salle STREQUAL "")
    list(APPEND _fautes "${_fichier}: in no room")
    continue()
  endif()
  string(MAKE_C_IDENTIFIER "${_salle}" _id)
  file(STRINGS ${SOURCES}/${_fichier} _lignes REGEX "^[ \t]*#[ \t]*include")
  foreach(_ligne IN LISTS _lignes)
    if(_ligne MATCHES "#[ \t]*include[ \t]*\"([^\"]+)\"")
      set(_entete ${CMAKE_MATCH_1})
      if(NOT _entete MATCHES "/")
        continue()  # beside the file
      endif()
      if(_entete MATCHES "^integres/(.+)\\.h$")
        set(_cible "${INTEGRE_${CMAKE_MATCH_1}}")
      else()
        salle_de("${_entete}" _cible)
      endif()
      if(_cible STREQUAL "")
        list(APPEND _fautes "${_fichier}: ${_entete} is in no room")
      elseif(NOT _cible IN_LIST PERMISES_${_id})
        list(APPEND _fautes "${_fichier}: includes ${_entete}, but no target of ${_salle} links ${_cible}")
      endif()
    elseif(_ligne MATCHES "#[ \t]*include[ \t]*<([^>]+)>")
      set(_entete ${CMAKE_MATCH_1})
      if(_entete MATCHES "${_systeme_os}" AND NOT _salle STREQUAL "systeme")
        list(APPEND _fautes "${_fichier}: includes the system header <${_entete}> outside src/systeme")
      elseif(_entete MATCHES "${_boite_outils}" AND NOT _salle STREQUAL "fenetre")
        list(APPEND _fautes "${_fichier}: includes the toolkit header <${_entete}> outside src/fenetre")
      endif()
    endif()
  endforeach()
endforeach()

if(_fautes)
  list(JOIN _fautes "\n  " _texte)
  message(FATAL_ERROR "Include edges the build does not name:\n  ${_texte}")
endif()
list(LENGTH _fichiers _n)
message(STATUS "${_n} files, every include edge named by the rooms' targets")
