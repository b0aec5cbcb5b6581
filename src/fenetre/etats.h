// The application's shared state: one object per type, registered before the
// application is built and owned by the shell for its whole life. After the
// build the set of objects never changes, so lookups take no lock; each
// object guards its own contents (an atomic, a mutex...).
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <utility>

namespace lanceur {

class EtatsPartages {
 public:
  // Registers a new T built from `arguments`; a second T replaces nothing and
  // returns false.
  template <typename T, typename... Args>
  bool enregistrer(Args&&... arguments) {
    auto objet = std::make_shared<T>(std::forward<Args>(arguments)...);
    return objets_.try_emplace(std::type_index(typeid(T)), std::move(objet)).second;
  }

  // The registered T, or null.
  template <typename T>
  T* trouver() const {
    const auto trouve = objets_.find(std::type_index(typeid(T)));
    return trouve == objets_.end() ? nullptr : static_cast<T*>(trouve->second.get());
  }

  // The registered T; asking for a type that was never registered is a
  // programming error, thrown as std::logic_error.
  template <typename T>
  T& obtenir() const {
    if (T* objet = trouver<T>()) return *objet;
    throw std::logic_error(std::string("shared state not registered: ") + typeid(T).name());
  }

 private:
  std::unordered_map<std::type_index, std::shared_ptr<void>> objets_;
};

}  // namespace lanceur
