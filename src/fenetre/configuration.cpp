/*
 * Builds the page's security policy and addresses from the shell's fixed origins.
 */
#include "fenetre/configuration.h"

namespace lanceur {

std::string politique_securite(std::string_view directives) {
  std::string politique(directives);
  // Without directives the policy starts directly at "connect-src".
  if (!politique.empty()) politique += "; ";
  politique += "connect-src ";
  politique += ORIGINES_CANAL;
  return politique;
}

std::string adresse_page(std::string_view page) {
  std::string adresse(ORIGINE_PAGE);
  if (!page.starts_with('/')) adresse += '/';
  adresse += page;
  return adresse;
}

}  // namespace lanceur
