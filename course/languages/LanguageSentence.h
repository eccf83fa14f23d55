#pragma once

#include "core/text/String.h"

namespace Tesk
{

/** A sentence about one or two course languages, written whole in the user's language with a
    place for each name, so that every language can put the name where its grammar wants it and
    in the form it takes there: French and Italian write it in lower case inside a sentence, with
    the article where the sentence needs one ("Veuillez choisir une voix pour l'anglais.", "Voci in
    inglese"), German and Dutch capitalise it, Dutch gives it "het".

    The places, in the English text and in each translation of it:
    - "{language}": the first language's name as it stands inside a sentence;
    - "{the language}": the same with the definite article where the language writes one (none
      in English and German);
    - "{Language}", "{The language}": the same at the start of a sentence, with a capital;
    - "{language 2}", "{the language 2}", "{Language 2}", "{The language 2}": the second language.
    Any other text in braces stays as it is.

    english is the sentence as the code writes it, translated its translation (Tesk::Translate of
    english); writer is the English name of the language it is written in (the native language),
    first and second the English names of the languages named. A sentence that has no translation
    in a language other than English (translations from an earlier version) is written in English
    with the English names rather than half in each. A name that is not a course language is put
    in as it is given, a writer that is not one writes English.

    The result is plain text: a caller that puts it in a page escapes it there. Constant data and
    no state: any thread. */
String NameLanguagesIn(const wchar_t* english, const String& translated, const String& writer,
                       const String& first, const String& second = String());

/** How writer (an English name) writes the name of language inside a sentence, with the article
    when withArticle is set; empty when either is not a course language. */
String SentenceName(const String& writer, const String& language, bool withArticle);

} // namespace Tesk
