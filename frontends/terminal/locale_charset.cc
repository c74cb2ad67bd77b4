#include "frontends/terminal/locale_charset.h"

#include <langinfo.h>

#include <clocale>
#include <cstring>
#include <string>

namespace cellshow::terminal {

bool LocaleIsUtf8() {
  // The character set is read under the user's locale and the program's
  // own is put back: nothing else of the player changes with it.
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  const std::string saved = current != nullptr ? current : "C";
  if (std::setlocale(LC_CTYPE, "") == nullptr) return false;
  const char* codeset = nl_langinfo(CODESET);
  const bool utf8 = codeset != nullptr &&
                    (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
  std::setlocale(LC_CTYPE, saved.c_str());
  return utf8;
}

}  // namespace cellshow::terminal
