#pragma once
// Whether the user's locale (LC_ALL, LC_CTYPE, LANG, as the C library reads
// them) uses UTF-8: where it does not, the terminal may not show UTF-8
// either, and the start-up probe asks it (capability_probe.h).

namespace cellshow::terminal {

bool LocaleIsUtf8();

}  // namespace cellshow::terminal
