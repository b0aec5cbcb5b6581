#!/usr/bin/env bash
# dependances.sh FOLDER: builds the Windows libraries of the program for
# mingw-w64 into FOLDER/prefixe, from Debian's own source packages: zstd,
# libcurl (schannel for TLS, HTTP and HTTPS only, nothing else) and
# GoogleTest; fmt and nlohmann-json are header-only and are copied as Debian
# ships them. Each library is rebuilt only when its Debian version changes,
# so a second run does nothing.
set -euo pipefail
racine=$(cd "$(dirname "$0")/../.." && pwd)
dossier=$(mkdir -p "$1" && cd "$1" && pwd)
prefixe=$dossier/prefixe
sources=$dossier/sources
chaine=$racine/cmake/mingw-w64-x86_64.cmake
coeurs=$(nproc)
mkdir -p "$prefixe" "$sources"
exec 3>&1

cmake_windows() {
  cmake -DCMAKE_TOOLCHAIN_FILE="$chaine" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefixe" -DLANCEUR_PREFIXE_WINDOWS="$prefixe" "$@"
}

# The source version of an installed package: the Windows build uses the
# same release of each library as the Linux one.
version_source() {
  dpkg-query -W -f='${source:Version}' "$1"
}

# apt-get source needs deb-src entries, which most installs leave out. Each
# enabled deb entry gets its deb-src twin, in the format it was found in: the
# one-line format of sources.list and sources.list.d/*.list, and the deb822
# stanzas of sources.list.d/*.sources. The twins go to files of their own,
# written whole or not at all.
source_configuree() {
  [ -n "$(apt-cache showsrc zstd 2>/dev/null)" ] && return
  local sudo_="" d=/etc/apt/sources.list.d f
  [ "$(id -u)" -eq 0 ] || sudo_="sudo"
  $sudo_ rm -f "$d/debian-sources.list" "$d/debian-sources.sources"
  local lignes=() stanzas=()
  for f in /etc/apt/sources.list "$d"/*.list; do [ -f "$f" ] && lignes+=("$f"); done
  for f in "$d"/*.sources; do [ -f "$f" ] && stanzas+=("$f"); done
  local tmp
  tmp=$(mktemp -d)
  if ((${#lignes[@]})); then
    awk '$1 == "deb" { $1 = "deb-src"; print }' "${lignes[@]}" >"$tmp/list"
  fi
  if ((${#stanzas[@]})); then
    # Field names are case-insensitive; a continuation line (a key, say)
    # starts with a blank and follows its field.
    awk '
      function fin() {
        if (deb && actif && champs != "") printf "Types: deb-src\n%s\n", champs
        deb = 0; actif = 1; champs = ""; types = 0
      }
      BEGIN { actif = 1 }
      FNR == 1 { fin() }
      /^#/ { next }
      /^[ \t]*$/ { fin(); next }
      /^[ \t]/ { if (!types) champs = champs $0 "\n"; next }
      { types = 0 }
      tolower($1) == "types:" { types = 1; deb = (" " substr($0, 7) " ") ~ /[ \t]deb[ \t]/; next }
      tolower($1) == "enabled:" { actif = tolower($2) != "no"; next }
      { champs = champs $0 "\n" }
      END { fin() }
    ' "${stanzas[@]}" >"$tmp/sources"
  fi
  local ajoute=0
  if [ -s "$tmp/list" ]; then
    $sudo_ install -m 644 "$tmp/list" "$d/debian-sources.list"
    ajoute=1
  fi
  if [ -s "$tmp/sources" ]; then
    $sudo_ install -m 644 "$tmp/sources" "$d/debian-sources.sources"
    ajoute=1
  fi
  rm -rf "$tmp"
  if ((!ajoute)); then
    echo "no enabled deb entry in /etc/apt/sources.list or $d to add a deb-src entry for" >&2
    exit 1
  fi
  $sudo_ apt-get update -qq
  if [ -z "$(apt-cache showsrc zstd 2>/dev/null)" ]; then
    echo "apt serves no source package of zstd, even with deb-src entries added to $d" >&2
    exit 1
  fi
}

version_installee() {
  dpkg-query -W -f='${Version}' "$1"
}

# Unpacks into $source_deballee the Debian source (its patches applied) that
# built the installed package $1, or when the archive no longer serves that
# one (security updates' sources may be gone), its newest other release.
deballer() {
  local paquet installee version
  paquet=$(dpkg-query -W -f='${source:Package}' "$1")
  installee=$(version_source "$1")
  for version in "$installee" $(apt-cache showsrc "$paquet" | awk -v p="$paquet" \
    '/^Package:/ { bon = ($2 == p) } bon && /^Version:/ { print $2 }' | sort -rVu); do
    source_deballee=$sources/$paquet-$version
    [ -d "$source_deballee" ] && return
    local tmp=$sources/.telechargement-$paquet
    rm -rf "$tmp" "$source_deballee.tmp" && mkdir -p "$tmp"
    if (cd "$tmp" && apt-get source --download-only -qq "$paquet=$version" >/dev/null 2>&1); then
      dpkg-source --no-check -x "$tmp/${paquet}_${version#*:}.dsc" "$source_deballee.tmp" >/dev/null
      mv "$source_deballee.tmp" "$source_deballee"
      rm -rf "$tmp"
      [ "$version" = "$installee" ] || echo >&3 "($paquet $installee is not served as source; $version instead)"
      return
    fi
    rm -rf "$tmp"
  done
  echo "no source of $paquet could be fetched" >&2
  exit 1
}

# Runs "$3..." unless $1 at version $2 is already in the prefix; its output
# is shown only when it fails. The step runs as a job of its own so that
# errexit holds inside it.
construire() {
  local nom=$1 version=$2
  shift 2
  local temoin=$prefixe/.construit-$nom journal=$dossier/$nom.log
  [ "$(cat "$temoin" 2>/dev/null)" = "$version" ] && return
  echo "== $nom $version for Windows"
  ("$@") >"$journal" 2>&1 &
  if ! wait $!; then
    tail -n 60 "$journal"
    echo "building $nom for Windows failed (whole log: $journal)" >&2
    exit 1
  fi
  echo "$version" >"$temoin"
}

zstd_windows() {
  deballer libzstd-dev
  local src=$source_deballee
  rm -rf "$dossier/zstd"
  cmake_windows -S "$src/build/cmake" -B "$dossier/zstd" \
    -DZSTD_BUILD_PROGRAMS=OFF -DZSTD_BUILD_SHARED=OFF -DZSTD_BUILD_STATIC=ON \
    -DZSTD_BUILD_TESTS=OFF -DZSTD_LEGACY_SUPPORT=OFF -DZSTD_MULTITHREAD_SUPPORT=OFF
  cmake --build "$dossier/zstd" -j "$coeurs"
  cmake --install "$dossier/zstd"
}

curl_windows() {
  deballer libcurl4-openssl-dev
  local src=$source_deballee
  rm -rf "$dossier/curl"
  # HTTP_ONLY leaves out every other protocol; TLS is Windows's own
  # (schannel); no compression, HTTP/2, IDN, SSH or LDAP library, and none of
  # the HTTP extras that the program never asks for.
  cmake_windows -S "$src" -B "$dossier/curl" \
    -DBUILD_SHARED_LIBS=OFF -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF -DENABLE_MANUAL=OFF \
    -DCURL_DISABLE_ALTSVC=ON -DCURL_DISABLE_HSTS=ON -DCURL_DISABLE_COOKIES=ON \
    -DCURL_DISABLE_NTLM=ON -DCURL_DISABLE_NETRC=ON -DCURL_DISABLE_DOH=ON \
    -DHTTP_ONLY=ON -DCURL_USE_SCHANNEL=ON -DCURL_USE_OPENSSL=OFF \
    -DCURL_ZLIB=OFF -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF -DUSE_NGHTTP2=OFF \
    -DUSE_LIBIDN2=OFF -DUSE_WIN32_IDN=OFF -DCURL_USE_LIBPSL=OFF \
    -DCURL_USE_LIBSSH2=OFF -DCURL_USE_LIBSSH=OFF -DCURL_USE_GSSAPI=OFF \
    -DCURL_DISABLE_LDAP=ON -DCURL_DISABLE_LDAPS=ON -DENABLE_UNIX_SOCKETS=OFF
  cmake --build "$dossier/curl" -j "$coeurs"
  cmake --install "$dossier/curl"
  # A static libcurl is declared without dllimport only under CURL_STATICLIB,
  # which curl's own .pc file leaves out.
  sed -i 's/^Cflags: .*/& -DCURL_STATICLIB/' "$prefixe/lib/pkgconfig/libcurl.pc"
}

googletest_windows() {
  rm -rf "$dossier/googletest"
  cmake_windows -S /usr/src/googletest -B "$dossier/googletest" -DBUILD_GMOCK=ON -Dgtest_disable_pthreads=OFF
  cmake --build "$dossier/googletest" -j "$coeurs"
  cmake --install "$dossier/googletest"
}

# fmt in header-only mode: Debian's compiled library is for the build
# machine. The package configurations name the copied headers only.
entetes_windows() {
  rm -rf "$prefixe/include/fmt" "$prefixe/include/nlohmann"
  mkdir -p "$prefixe/include" "$prefixe/lib/cmake/fmt" "$prefixe/lib/cmake/nlohmann_json"
  cp -r /usr/include/fmt /usr/include/nlohmann "$prefixe/include/"
  cat >"$prefixe/lib/cmake/fmt/fmt-config.cmake" <<'FIN'
if(NOT TARGET fmt::fmt)
  add_library(fmt::fmt INTERFACE IMPORTED)
  set_target_properties(fmt::fmt PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${CMAKE_CURRENT_LIST_DIR}/../../../include"
    INTERFACE_COMPILE_DEFINITIONS FMT_HEADER_ONLY=1)
  add_library(fmt::fmt-header-only ALIAS fmt::fmt)
endif()
FIN
  cat >"$prefixe/lib/cmake/nlohmann_json/nlohmann_jsonConfig.cmake" <<'FIN'
if(NOT TARGET nlohmann_json::nlohmann_json)
  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
  set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${CMAKE_CURRENT_LIST_DIR}/../../../include")
endif()
FIN
}

source_configuree
zstd_version=$(version_source libzstd-dev)
curl_version=$(version_source libcurl4-openssl-dev)
# Side by side: each is mostly a configure step that runs one small compile
# after another.
travaux=()
construire zstd "$zstd_version" zstd_windows &
travaux+=($!)
construire curl "$curl_version" curl_windows &
travaux+=($!)
construire googletest "$(version_installee googletest)" googletest_windows &
travaux+=($!)
construire entetes "$(version_installee libfmt-dev)+$(version_installee nlohmann-json3-dev)" entetes_windows
code=0
for travail in "${travaux[@]}"; do wait "$travail" || code=1; done
exit "$code"
