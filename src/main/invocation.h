// One invocation of a host command by the page, as the invoke bridge hands it
// over: the name as sent, the arguments as JSON text, the responder that
// carries exactly one answer back, and the application handle.
#pragma once

#include <memory>
#include <string>

#include "main/hote/hote.h"

namespace lanceur {

// Answerable from any thread, once.
class RepondeurCommande {
 public:
  virtual ~RepondeurCommande() = default;
  // The command's result as compact JSON text; the page's call resolves with it.
  virtual void reussir(std::string json) = 0;
  // A finished sentence; the page's call rejects with it as a JSON string.
  virtual void echouer(std::string texte) = 0;
};

struct AppelCommande {
  std::string nom;
  std::string arguments;  // JSON text; the page sends an object of named members
  std::unique_ptr<RepondeurCommande> repondeur;
  Poignee application;
};

}  // namespace lanceur
