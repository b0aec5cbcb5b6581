// The one strict reader of every JSON record the launcher reads (server
// bodies, the installed-manifest copy, the settings file, the launcher's
// version record). A record type describes its fields once, in declaration
// order, with `DescriptionJson<T>`; `lire_json<T>` then reads a text by these
// rules and returns either the whole record or nothing:
// - the text is one record and nothing but space, tab, LF or CR around its
//   tokens; an empty text, a byte-order mark or a NUL byte anywhere refuses it;
// - a record is an object whose keys are matched byte for byte after escapes
//   are decoded, in any order; every field is required except `texte_ou_nul`
//   ones; a known key twice refuses; an unknown key is skipped with its value,
//   however nested;
// - or an array of its field values in declaration order, exactly as many as
//   the record has fields (a `texte_ou_nul` field included);
// - text: a JSON string only (valid UTF-8, no raw control character);
// - unsigned 64-bit: a plain integer only: no sign, fraction, exponent or
//   leading zero, at most 18446744073709551615;
// - optional text: a string or null, or absent (object form only);
// - list: an array, possibly empty, of records read by the same rules.
// A skipped value may be any well-formed JSON value: numbers beyond the range
// of a double and lone surrogate escapes included.
// The reader keeps an explicit stack bounded by the depth of the description
// and only counts the depth of skipped values, so hostile nesting can neither
// overflow the stack nor make it recurse.
//
// Example:
//   const DescriptionJson<Morceau>& description_morceau() {
//     static const auto d = DescriptionJson<Morceau>()
//         .texte("h", &Morceau::h).entier("t", &Morceau::t).entier("z", &Morceau::z);
//     return d;
//   }
//   std::optional<Morceau> m = lire_json(texte, description_morceau());
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lanceur {

namespace lecture_json_detail {

enum class Genre { texte, entier, texte_ou_nul, liste };

struct Schema;

// One field, type-erased: the record is handed over as void* and the
// description's typed lambdas cast it back.
struct Champ {
  std::string cle;
  Genre genre;
  std::function<void(void*, std::string&&)> poser_texte;   // texte, texte_ou_nul
  std::function<void(void*, std::uint64_t)> poser_entier;  // entier
  std::function<void(void*)> poser_nul;                    // texte_ou_nul
  std::function<void*(void*)> ajouter_element;             // liste: new element, its address
  std::shared_ptr<const Schema> element;                   // liste
};

struct Schema {
  std::vector<Champ> champs;
};

// Fills `cible` (a default-made record of the schema's type). false on any
// refusal; `cible` may then hold part of a record and must be dropped.
bool lire(std::string_view texte, const Schema& schema, void* cible);

}  // namespace lecture_json_detail

template <typename T>
class DescriptionJson {
 public:
  DescriptionJson() : schema_(std::make_shared<lecture_json_detail::Schema>()) {}

  DescriptionJson& texte(std::string_view cle, std::string T::*membre) {
    auto& c = ajouter(cle, lecture_json_detail::Genre::texte);
    c.poser_texte = [membre](void* r, std::string&& v) { static_cast<T*>(r)->*membre = std::move(v); };
    return *this;
  }

  DescriptionJson& entier(std::string_view cle, std::uint64_t T::*membre) {
    auto& c = ajouter(cle, lecture_json_detail::Genre::entier);
    c.poser_entier = [membre](void* r, std::uint64_t v) { static_cast<T*>(r)->*membre = v; };
    return *this;
  }

  // May be absent or null (both give std::nullopt) in the object form.
  DescriptionJson& texte_ou_nul(std::string_view cle, std::optional<std::string> T::*membre) {
    auto& c = ajouter(cle, lecture_json_detail::Genre::texte_ou_nul);
    c.poser_texte = [membre](void* r, std::string&& v) { static_cast<T*>(r)->*membre = std::move(v); };
    c.poser_nul = [membre](void* r) { (static_cast<T*>(r)->*membre).reset(); };
    return *this;
  }

  // The element description is shared, not referenced: it may be a temporary.
  template <typename E>
  DescriptionJson& liste(std::string_view cle, std::vector<E> T::*membre, const DescriptionJson<E>& element) {
    auto& c = ajouter(cle, lecture_json_detail::Genre::liste);
    c.ajouter_element = [membre](void* r) -> void* { return &(static_cast<T*>(r)->*membre).emplace_back(); };
    c.element = element.schema();
    return *this;
  }

  std::shared_ptr<const lecture_json_detail::Schema> schema() const { return schema_; }

 private:
  lecture_json_detail::Champ& ajouter(std::string_view cle, lecture_json_detail::Genre genre) {
    auto& c = schema_->champs.emplace_back();
    c.cle = std::string(cle);
    c.genre = genre;
    return c;
  }

  std::shared_ptr<lecture_json_detail::Schema> schema_;
};

// The record read from `texte`, or nothing when any rule refuses it (the
// reason is deliberately not kept: no caller shows it).
template <typename T>
std::optional<T> lire_json(std::string_view texte, const DescriptionJson<T>& description) {
  T enregistrement{};
  if (!lecture_json_detail::lire(texte, *description.schema(), &enregistrement)) return std::nullopt;
  return enregistrement;
}

}  // namespace lanceur
