#include "main/services/lecture_json.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace lanceur::lecture_json_detail {
namespace {

using json = nlohmann::json;

// One open record (object or array form) or one open list of records.
struct Cadre {
  enum class Sorte { objet, tableau, liste };
  Sorte sorte = Sorte::objet;
  const Schema* schema = nullptr;  // the record's, or the elements' for a list
  void* cible = nullptr;           // the record, or for a list the record that owns it
  const Champ* champ_liste = nullptr;
  std::vector<bool> vus;     // objet: fields seen
  std::size_t attendu = 0;   // objet: field of the coming value
  std::size_t position = 0;  // tableau: index of the coming value
};

constexpr std::size_t INCONNU = static_cast<std::size_t>(-1);

// SAX handler. nlohmann's parser checks the JSON grammar, the string escapes,
// UTF-8 inside strings and the end of input; this checks the records.
class Lecteur {
 public:
  Lecteur(const Schema& racine, void* cible) : racine_(racine), cible_racine_(cible) {}

  bool null() {
    if (ignorer_scalaire()) return true;
    const Champ* c = champ_suivant();
    if (c == nullptr || c->genre != Genre::texte_ou_nul) return false;
    c->poser_nul(cible_courante());
    return true;
  }
  bool boolean(bool) { return ignorer_scalaire(); }
  bool number_integer(json::number_integer_t) { return ignorer_scalaire(); }  // signed: never ours
  bool number_float(json::number_float_t, const json::string_t&) { return ignorer_scalaire(); }
  bool binary(json::binary_t&) { return false; }

  bool number_unsigned(json::number_unsigned_t v) {
    if (ignorer_scalaire()) return true;
    const Champ* c = champ_suivant();
    if (c == nullptr || c->genre != Genre::entier) return false;
    c->poser_entier(cible_courante(), v);
    return true;
  }

  bool string(json::string_t& v) {
    if (ignorer_scalaire()) return true;
    const Champ* c = champ_suivant();
    if (c == nullptr || (c->genre != Genre::texte && c->genre != Genre::texte_ou_nul)) return false;
    // A copy, not the parser's own buffer: that one has grown by doubling
    // (a 64-character digest holds 120), and taking it would make the parser
    // grow a new one for the next string. A manifest has hundreds of
    // thousands of them.
    c->poser_texte(cible_courante(), std::string(v));
    return true;
  }

  bool start_object(std::size_t) { return ouvrir(Cadre::Sorte::objet); }
  bool start_array(std::size_t) { return ouvrir(Cadre::Sorte::tableau); }

  bool key(json::string_t& cle) {
    if (profondeur_ignoree_ > 0) return true;
    Cadre& cadre = pile_.back();
    cadre.attendu = INCONNU;
    for (std::size_t i = 0; i < cadre.schema->champs.size(); ++i) {
      if (cadre.schema->champs[i].cle != cle) continue;
      if (cadre.vus[i]) return false;
      cadre.vus[i] = true;
      cadre.attendu = i;
      break;
    }
    return true;
  }

  bool end_object() {
    if (profondeur_ignoree_ > 0) {
      --profondeur_ignoree_;
      return true;
    }
    const Cadre& cadre = pile_.back();
    for (std::size_t i = 0; i < cadre.vus.size(); ++i) {
      if (!cadre.vus[i] && cadre.schema->champs[i].genre != Genre::texte_ou_nul) return false;
    }
    pile_.pop_back();
    return true;
  }

  bool end_array() {
    if (profondeur_ignoree_ > 0) {
      --profondeur_ignoree_;
      return true;
    }
    const Cadre& cadre = pile_.back();
    if (cadre.sorte == Cadre::Sorte::tableau && cadre.position != cadre.schema->champs.size()) return false;
    pile_.pop_back();
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

 private:
  // A scalar that is the value of an unknown key, or inside one.
  bool ignorer_scalaire() {
    if (profondeur_ignoree_ > 0) return true;
    if (!pile_.empty() && pile_.back().sorte == Cadre::Sorte::objet && pile_.back().attendu == INCONNU) {
      return true;
    }
    return false;
  }

  // The field that the coming value fills, in the open record; nullptr when
  // there is none (a list element, the top level, an extra array element).
  const Champ* champ_suivant() {
    if (pile_.empty()) return nullptr;
    Cadre& cadre = pile_.back();
    switch (cadre.sorte) {
      case Cadre::Sorte::objet: return &cadre.schema->champs[cadre.attendu];
      case Cadre::Sorte::tableau:
        if (cadre.position >= cadre.schema->champs.size()) return nullptr;
        return &cadre.schema->champs[cadre.position++];
      case Cadre::Sorte::liste: return nullptr;
    }
    return nullptr;
  }

  void* cible_courante() const { return pile_.back().cible; }

  bool ouvrir(Cadre::Sorte sorte) {
    if (profondeur_ignoree_ > 0 || ignorer_scalaire()) {
      ++profondeur_ignoree_;
      return true;
    }
    if (pile_.empty()) {
      if (commence_) return false;
      commence_ = true;
      pousser_enregistrement(sorte, racine_, cible_racine_);
      return true;
    }
    if (pile_.back().sorte == Cadre::Sorte::liste) {
      const Cadre& liste = pile_.back();
      void* element = liste.champ_liste->ajouter_element(liste.cible);
      pousser_enregistrement(sorte, *liste.champ_liste->element, element);
      return true;
    }
    const Champ* c = champ_suivant();
    if (c == nullptr || c->genre != Genre::liste || sorte != Cadre::Sorte::tableau) return false;
    Cadre liste;
    liste.sorte = Cadre::Sorte::liste;
    liste.schema = c->element.get();
    liste.cible = cible_courante();
    liste.champ_liste = c;
    pile_.push_back(std::move(liste));
    return true;
  }

  void pousser_enregistrement(Cadre::Sorte sorte, const Schema& schema, void* cible) {
    Cadre cadre;
    cadre.sorte = sorte;
    cadre.schema = &schema;
    cadre.cible = cible;
    if (sorte == Cadre::Sorte::objet) cadre.vus.assign(schema.champs.size(), false);
    pile_.push_back(std::move(cadre));
  }

  const Schema& racine_;
  void* cible_racine_;
  bool commence_ = false;
  std::vector<Cadre> pile_;
  std::size_t profondeur_ignoree_ = 0;
};

bool chiffre(char c) { return c >= '0' && c <= '9'; }

// A whole JSON number token, by the grammar: -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
bool nombre_json(std::string_view t) {
  std::size_t i = 0;
  const auto chiffres = [&] {
    const std::size_t debut = i;
    while (i < t.size() && chiffre(t[i])) ++i;
    return i > debut;
  };
  if (i < t.size() && t[i] == '-') ++i;
  if (i < t.size() && t[i] == '0') {
    ++i;
  } else if (!chiffres()) {
    return false;
  }
  if (i < t.size() && t[i] == '.' && (++i, !chiffres())) return false;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    if (!chiffres()) return false;
  }
  return i == t.size();
}

// A plain integer that fits in 64 unsigned bits: the only number a field takes.
bool entier_simple(std::string_view t) {
  if (t.empty() || t.front() == '-' || t.find_first_of(".eE") != std::string_view::npos) return false;
  return t.size() < 20 || (t.size() == 20 && t <= "18446744073709551615");
}

std::optional<unsigned> unite_echappee(std::string_view t, std::size_t i) {
  if (i + 6 > t.size() || t[i] != '\\' || t[i + 1] != 'u') return std::nullopt;
  unsigned v = 0;
  for (std::size_t k = i + 2; k < i + 6; ++k) {
    const char c = t[k];
    const int n = chiffre(c)               ? c - '0'
                  : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                  : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                           : -1;
    if (n < 0) return std::nullopt;
    v = v * 16 + static_cast<unsigned>(n);
  }
  return v;
}

// Whether the string token (quotes included) holds a surrogate escape that is
// not one half of a pair.
bool surrogat_isole(std::string_view jeton) {
  for (std::size_t i = 1; i + 1 < jeton.size(); ++i) {
    if (jeton[i] != '\\') continue;
    const auto u = unite_echappee(jeton, i);
    if (!u) {
      ++i;  // any other escape: its second character is not a quote
      continue;
    }
    if (*u >= 0xDC00 && *u <= 0xDFFF) return true;
    if (*u >= 0xD800 && *u <= 0xDBFF) {
      const auto bas = unite_echappee(jeton, i + 6);
      if (!bas || *bas < 0xDC00 || *bas > 0xDFFF) return true;
      i += 6;
    }
    i += 5;
  }
  return false;
}

// nlohmann's parser stops on a number beyond a double's range (1e999, an
// integer of 400 digits) and on a lone surrogate escape before the handler
// sees them, so such a value would refuse the text even where it is only
// skipped. The text is rewritten for the parser with each such token made
// one that every field refuses just as it refuses the original: a number
// that is not a plain 64-bit integer becomes -1, a string value with a lone
// surrogate becomes -1, such a key becomes "\u0000" (never a field's key).
// Anything else, malformed tokens included, is left for the parser. None
// when nothing needs rewriting, so the usual text is never copied.
std::optional<std::string> neutraliser(std::string_view texte) {
  std::string sortie;
  bool change = false;
  std::size_t copie = 0;  // texte[copie, i) not yet copied
  const auto remplacer = [&](std::size_t debut, std::size_t fin, std::string_view par) {
    if (!change) sortie.reserve(texte.size());
    change = true;
    sortie.append(texte.substr(copie, debut - copie));
    sortie.append(par);
    copie = fin;
  };
  std::size_t i = 0;
  while (i < texte.size()) {
    const char c = texte[i];
    if (c == '"') {
      std::size_t fin = i + 1;
      while (fin < texte.size() && texte[fin] != '"') fin += texte[fin] == '\\' ? 2 : 1;
      if (fin >= texte.size()) break;  // unterminated: the parser refuses it
      ++fin;
      if (surrogat_isole(texte.substr(i, fin - i))) {
        std::size_t suite = fin;
        while (suite < texte.size() &&
               (texte[suite] == ' ' || texte[suite] == '\t' || texte[suite] == '\n' || texte[suite] == '\r'))
          ++suite;
        const bool cle = suite < texte.size() && texte[suite] == ':';
        remplacer(i, fin, cle ? "\"\\u0000\"" : "-1");
      }
      i = fin;
    } else if (c == '-' || chiffre(c)) {
      std::size_t fin = i;
      while (fin < texte.size() && (chiffre(texte[fin]) || texte[fin] == '-' || texte[fin] == '+' ||
                                    texte[fin] == '.' || texte[fin] == 'e' || texte[fin] == 'E'))
        ++fin;
      const std::string_view jeton = texte.substr(i, fin - i);
      if (nombre_json(jeton) && !entier_simple(jeton)) remplacer(i, fin, "-1");
      i = fin;
    } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
      while (i < texte.size() && ((texte[i] >= 'a' && texte[i] <= 'z') ||
                                  (texte[i] >= 'A' && texte[i] <= 'Z') || chiffre(texte[i])))
        ++i;
    } else {
      ++i;
    }
  }
  if (!change) return std::nullopt;
  sortie.append(texte.substr(copie));
  return sortie;
}

}  // namespace

bool lire(std::string_view texte, const Schema& schema, void* cible) {
  // nlohmann skips a leading byte-order mark and stops at a NUL byte as at the
  // end of input; both must refuse here.
  if (texte.starts_with("\xEF\xBB\xBF") || texte.find('\0') != std::string_view::npos) return false;
  const std::optional<std::string> neutre = neutraliser(texte);
  if (neutre) texte = *neutre;
  Lecteur lecteur(schema, cible);
  try {
    return json::sax_parse(texte.begin(), texte.end(), &lecteur, json::input_format_t::json, true, false);
  } catch (const json::exception&) {
    return false;
  }
}

}  // namespace lanceur::lecture_json_detail
