#include "app/HardCodedLanguageData.h"

#include "course/languages/CourseLanguages.h"
#include "course/languages/SentenceNames.h"

#include <iterator>

namespace
{

using Tesk::courseLanguageCount;
using Tesk::CourseLanguageIndex;
using Tesk::courseLanguages;

struct LanguageRow
{
    const wchar_t* language;                // the English name of the language the row is written in
    const char* names[courseLanguageCount]; // the languages, in the table's order, written in this one
    const char* connectionErrorText;
    const wchar_t* firstFlagHsla;
    const wchar_t* secondFlagHex;
    const wchar_t* secondFlagHsla;
    const char* folderInUseText;         // a second instance found the data folder in use
    const char* ownServerFailureText;    // the program's own content server could not be started
    const char* translationsRefusedText; // the translations that came were damaged
};

// The texts are UTF-8. One row per course language, in the table's order, each led by its language.
// A name of the table stands alone (a heading, a label, an entry of a list), so it begins with a
// capital in every language; inside a sentence the names are Tesk::SentenceName's.
constexpr LanguageRow rows[] = {
    {L"Dutch",
     {"Nederlands", "Engels", "Frans", "Duits", "Italiaans", "Spaans"},
     "Er was een probleem. Controleer uw internetverbinding. (6)",
     L"hsla(218, 85%, 60%, 1)",
     L"#AE1C28",
     L"hsla(355, 72%, 40%, 1)",
     "Velnora draait al met deze gegevens, gestart vanuit een andere sessie. Sluit het daar af en start het "
     "hier opnieuw.",
     "De eigen inhoudsserver van Velnora kon niet worden gestart. De reden staat in het foutenlogboek. Start "
     "Velnora opnieuw.",
     "De vertalingen die de server stuurde waren beschadigd en zijn niet ge\xC3\xAFnstalleerd. Probeer het "
     "later opnieuw."},
    {L"English",
     {"Dutch", "English", "French", "German", "Italian", "Spanish"},
     "There was a problem. Please check your Internet connection. (6)",
     L"hsla(0, 0%, 87%, 1)",
     L"#C9072A",
     L"hsla(349, 93%, 41%, 1)",
     "Velnora is already running with this data, started from another login. Close it there, then start it "
     "here again.",
     "Velnora's own content server could not be started. The reason is written in the error log. "
     "Please start Velnora again.",
     "The translations the server sent arrived damaged and were not installed. Please try again later."},
    {L"French",
     {"N\xC3\xA9"
      "erlandais",
      "Anglais",
      "Fran\xC3\xA7"
      "ais",
      "Allemand", "Italien", "Espagnol"},
     "Il y avait un probl\xC3\xA8me. Veuillez v\xC3\xA9rifier votre connexion Internet. (6)",
     L"hsla(353, 86%, 43%, 1)",
     L"#002552",
     L"hsla(213, 100%, 16%, 1)",
     "Velnora est d\xC3\xA9j\xC3\xA0 ouvert avec ces donn\xC3\xA9"
     "es, depuis une autre session. Fermez-le l\xC3\xA0-bas, puis relancez-le ici.",
     "Le serveur de contenu de Velnora n'a pas pu \xC3\xAAtre d\xC3\xA9marr\xC3\xA9. "
     "La raison est not\xC3\xA9"
     "e dans le journal des erreurs. Veuillez relancer Velnora.",
     "Les traductions envoy\xC3\xA9"
     "es par le serveur sont arriv\xC3\xA9"
     "es endommag\xC3\xA9"
     "es et n'ont pas \xC3\xA9t\xC3\xA9 install\xC3\xA9"
     "es. Veuillez r\xC3\xA9"
     "essayer plus tard."},
    {L"German",
     {"Niederl\xC3\xA4ndisch", "Englisch", "Franz\xC3\xB6sisch", "Deutsch", "Italienisch", "Spanisch"},
     "Es gab ein Problem. Bitte \xC3\xBC"
     "berpr\xC3\xBC"
     "fen Sie Ihre Internetverbindung. (6)",
     L"hsla(49, 100%, 49%, 1)",
     L"#F50700",
     L"hsla(2, 100%, 48%, 1)",
     "Velnora l\xC3\xA4uft bereits mit diesen Daten, gestartet aus einer anderen Sitzung. Beenden Sie es "
     "dort und starten Sie es dann hier neu.",
     "Der eigene Inhaltsserver von Velnora konnte nicht gestartet werden. "
     "Der Grund steht im Fehlerprotokoll. Bitte starten Sie Velnora neu.",
     "Die vom Server gesendeten \xC3\x9C"
     "bersetzungen kamen besch\xC3\xA4"
     "digt an und wurden nicht installiert. Bitte versuchen Sie es sp\xC3\xA4ter erneut."},
    {L"Italian",
     {"Olandese", "Inglese", "Francese", "Tedesco", "Italiano", "Spagnolo"},
     "C'era un problema. Controlla la tua connessione Internet. (6)",
     L"hsla(150, 100%, 28%, 1)",
     L"#CF2B36",
     L"hsla(356, 66%, 49%, 1)",
     "Velnora \xC3\xA8 gi\xC3\xA0 in esecuzione con questi dati, avviato da un'altra sessione. Chiudilo "
     "l\xC3\xAC, poi avvialo di nuovo qui.",
     "Non \xC3\xA8 stato possibile avviare il server dei contenuti di Velnora. "
     "Il motivo \xC3\xA8 scritto nel registro degli errori. Riavvia Velnora.",
     "Le traduzioni inviate dal server sono arrivate danneggiate e non sono state installate. Riprova "
     "pi\xC3\xB9 "
     "tardi."},
    {L"Spanish",
     {"Holand\xC3\xA9s", "Ingl\xC3\xA9s", "Franc\xC3\xA9s", "Alem\xC3\xA1n", "Italiano", "Espa\xC3\xB1ol"},
     "Hubo un problema. Por favor, comprueba tu conexi\xC3\xB3n a Internet. (6)",
     L"hsla(56, 99%, 49%, 1)",
     L"#EC3932",
     L"hsla(2, 83%, 56%, 1)",
     "Velnora ya se est\xC3\xA1 ejecutando con estos datos, iniciado desde otra sesi\xC3\xB3n. "
     "Ci\xC3\xA9rralo all\xC3\xAD y vuelve a iniciarlo aqu\xC3\xAD.",
     "No se ha podido iniciar el servidor de contenidos de Velnora. "
     "El motivo est\xC3\xA1 anotado en el registro de errores. Vuelve a iniciar Velnora.",
     "Las traducciones que envi\xC3\xB3 el servidor llegaron da\xC3\xB1"
     "adas y no se han instalado. Por favor, int\xC3\xA9ntalo de nuevo m\xC3\xA1s tarde."},
};

// Whether every row stands in its language's place and holds every text: a row left out, out of
// place or cut short fails the build.
constexpr bool IsComplete(const LanguageRow& row, int place)
{
    if (CourseLanguageIndex(row.language) != place || row.connectionErrorText == nullptr ||
        row.firstFlagHsla == nullptr || row.secondFlagHex == nullptr || row.secondFlagHsla == nullptr ||
        row.folderInUseText == nullptr || row.ownServerFailureText == nullptr ||
        row.translationsRefusedText == nullptr)
        return false;
    for (const char* name : row.names)
        if (name == nullptr)
            return false;
    return true;
}

constexpr bool AreComplete()
{
    for (int place = 0; place < courseLanguageCount; ++place)
        if (!IsComplete(rows[place], place))
            return false;
    return true;
}

static_assert(static_cast<int>(std::size(rows)) == courseLanguageCount, "one row for each course language");
static_assert(AreComplete(), "each row in its language's place, with every name and text");

/** The code point that starts at text (UTF-8), text then moved past it. */
constexpr char32_t TakeCodePoint(const char*& text)
{
    const auto byte = [&text] { return static_cast<char32_t>(static_cast<unsigned char>(*text++)); };
    const char32_t lead = byte();
    const int more = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    char32_t point = more == 0 ? lead : lead & (0x3F >> more);
    for (int i = 0; i < more && *text != '\0'; ++i)
        point = (point << 6) | (byte() & 0x3F);
    return point;
}

constexpr char32_t LowerAscii(char32_t c)
{
    return c >= U'A' && c <= U'Z' ? c - U'A' + U'a' : c;
}

/** Whether a row's name and a sentence's name are the same name: the same letters, the first
    perhaps in the other case (a name inside a sentence is in lower case where its language writes
    it so). */
constexpr bool IsSameName(const char* rowName, const wchar_t* sentenceName)
{
    for (bool first = true; *rowName != '\0' && *sentenceName != L'\0'; first = false)
    {
        const char32_t a = TakeCodePoint(rowName);
        const auto b = static_cast<char32_t>(*sentenceName++);
        if (first ? LowerAscii(a) != LowerAscii(b) : a != b)
            return false;
    }
    return *rowName == '\0' && *sentenceName == L'\0';
}

/** Whether the names the sentences put in (Tesk::sentenceNames, in the same order) are the rows'. */
constexpr bool SentenceNamesAgree()
{
    for (int writer = 0; writer < courseLanguageCount; ++writer)
        for (int named = 0; named < courseLanguageCount; ++named)
            if (!IsSameName(rows[writer].names[named], Tesk::sentenceNames[writer].bare[named]))
                return false;
    return true;
}

static_assert(SentenceNamesAgree(), "the names inside sentences are the rows' names");

// The row of the language whose texts stand in for a language that has no row.
constexpr int fallbackRow = Tesk::CourseLanguageIndex(L"English");
static_assert(fallbackRow >= 0, "the fallback language is a course language");

// Names that earlier versions wrote, with the language they name: buttons and values written by
// such a version still say them.
const struct
{
    const char* name;
    const wchar_t* language;
} formerNames[] = {
    {"Franse", L"French"},
    {"Fran\xC3\xA7"
     "aise",
     L"French"},
    {"Franz\xC3\xB6sische", L"French"},
    {"Holl\xC3\xA4ndisch", L"Dutch"},
};

} // namespace

HardCodedLanguageData::HardCodedLanguageData(const char* errorText, const Tesk::String& hex,
                                             const Tesk::String& firstHsla, const Tesk::String& secondHsla)
    : connectionErrorText(errorText), secondFlagHex(hex), firstFlagHsla(firstHsla), secondFlagHsla(secondHsla)
{
}

namespace
{

/** The row of language (an English name); the English row for any other name. */
const LanguageRow& RowOf(const Tesk::String& language)
{
    for (const LanguageRow& row : rows)
        if (language == row.language)
            return row;
    return rows[fallbackRow];
}

} // namespace

Tesk::String ConnectionFailureText(const Tesk::String& language)
{
    return Tesk::String(RowOf(language).connectionErrorText);
}

Tesk::String LanguageOfFormerName(const Tesk::String& name)
{
    for (const auto& former : formerNames)
        if (name == Tesk::String(former.name))
            return Tesk::String(former.language);
    return Tesk::String();
}

Tesk::String OwnServerFailureText(const Tesk::String& language)
{
    return Tesk::String(RowOf(language).ownServerFailureText);
}

Tesk::String TranslationsRefusedText(const Tesk::String& language)
{
    return Tesk::String(RowOf(language).translationsRefusedText);
}

Tesk::String DataFolderInUseText(const Tesk::String& language)
{
    return Tesk::String(RowOf(language).folderInUseText);
}

void BuildHardCodedLanguageData(Tesk::Map<HardCodedLanguageData, Tesk::String>& table)
{
    for (int language = 0; language < courseLanguageCount; ++language)
    {
        const LanguageRow& row = rows[language];
        HardCodedLanguageData record(row.connectionErrorText, row.secondFlagHex, row.firstFlagHsla,
                                     row.secondFlagHsla);
        for (int named = 0; named < courseLanguageCount; ++named)
            record.Add(row.names[named], Tesk::String(courseLanguages[named].name));
        table.Add(Tesk::String(row.language), record);
    }
}
