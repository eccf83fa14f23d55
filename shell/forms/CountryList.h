#pragma once

#include "core/containers/Map.h"
#include "core/text/String.h"

// The countries a user can name on the personal-details page: a table built into the program of
// English names (in alphabetical order) and two-letter codes, turned into a name-to-code list in
// the user-interface language and written as the options of the page's country select.
//
// Threads: neither function takes a lock. The list is rebuilt on the thread that loads the
// translations and read on the thread that builds a page; callers keep the two from overlapping.

/** Remembers list as the one GetCountryOptions reads, empties it and fills it with every country
    of the table: the translated name as the key, the code as the value, in key order. Null
    forgets the list (its owner is going): GetCountryOptions is then empty. */
void LoadCountries(Tesk::Map<Tesk::String, Tesk::String>* list);

/** The option lines of the list last loaded, in its order: four tabs, <option value="code">,
    the name (HTML-escaped, since translations come from outside), </option> and CR LF each.
    Empty before the first LoadCountries. */
Tesk::String GetCountryOptions();

/** The name of the country of that two-letter code in the interface language ("Espagne" for
    "ES" in French); empty for a code the table does not hold. */
Tesk::String GetCountryName(const Tesk::String& code);

/** The number of rows of the built-in table. */
int GetCountryCount();
