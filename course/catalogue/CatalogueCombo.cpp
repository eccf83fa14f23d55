/*
 * Turns a "Combo" element into a tree of grades, levels and modules and writes such a tree back.
 * Reading goes down from ReadXML through ReadGrade, ReadLevel and ReadModule; each of these three
 * fills an object of its caller and returns false when the element is unusable, and the caller
 * then adds nothing, so a bad entry costs only itself and what lies below it. Writing follows the
 * same path through the WriteXML methods. As the reader takes attributes and texts by position,
 * the order in which the writers add them is part of the format, and both sides must change
 * together.
 */
#include "course/catalogue/CatalogueCombo.h"

#include "core/log/ErrorLog.h"
#include "core/xml/XMLText.h"
#include "course/catalogue/ModuleNumber.h"

namespace Tesk
{

namespace
{

int ToNumber(const String& text)
{
    int value = 0;
    text.ConvertTo(value);
    return value;
}

String ToText(int value)
{
    String text;
    text << value;
    return text;
}

void LogSkipped(const String& what)
{
    ErrorInfo* error = MakeErrorInfo(String(L"Catalogue:"), what);
    LogError(error);
}

// Must pass before AttributeValue is called, as that one indexes without a check. Extra attributes
// are accepted.
bool HasAttributes(const XMLTag& tag, unsigned long count)
{
    return tag.attributes.GetCount() >= count;
}

const String& AttributeValue(const XMLTag& tag, unsigned long index)
{
    return tag.attributes[index].value;
}

/** The texts of the first count children, or false when there are fewer children. The server
    writes "&", "<" and ">" of a title as references, which the reader keeps: a record holds the
    title they stand for, so that a page escapes it once where it enters, and the writer escapes
    it again (AddText), so that a file reads back the same. */
bool TakeTexts(const XMLTag& tag, unsigned long count, String* texts)
{
    // On a false return the texts before the missing child are already set, so the array is usable
    // only after true.
    for (unsigned long i = 0; i < count; ++i)
    {
        const XMLTag* child = tag.GetChild(i);
        if (child == nullptr)
            return false;
        texts[i] = XMLChildText(child);
    }
    return true;
}

String Place(int grade, int level)
{
    String text(L"grade ");
    text << grade << L" level " << level;
    return text;
}

/** Reads one "Module" of the level numbered levelNumber in grade gradeNumber into module. */
bool ReadModule(const XMLTag& tag, int gradeNumber, int levelNumber, CatalogueModule& module)
{
    String texts[4];
    // Found by name, while the four texts go by position. "Topics" therefore has to follow the
    // texts, or it would be taken for one of them.
    const XMLTag* topics = tag.FindChild(String(L"Topics"), nullptr);
    if (!HasAttributes(tag, 2) || !TakeTexts(tag, 4, texts) || topics == nullptr)
    {
        LogSkipped(String(L"a module without its numbers, its four texts or its topics was left out of ") +
                   Place(gradeNumber, levelNumber));
        return false;
    }

    // module is overwritten before the checks below, so after a false return it may hold a partly
    // read entry that the caller must drop.
    module = CatalogueModule(AttributeValue(tag, 0), texts[0], texts[1], texts[2], texts[3]);
    module.version = ToNumber(AttributeValue(tag, 1));

    int grade = 0;
    int level = 0;
    // A number that splits into grade 2 level 1 is refused under grade 2 level 3, where a lookup
    // by number would not go.
    const String numberText = SplitModuleNumber(module.number, grade, level);
    if (grade != gradeNumber || level != levelNumber)
    {
        LogSkipped(String(L"module ") + numberText + L" listed under " + Place(gradeNumber, levelNumber) +
                   L" belongs to " + Place(grade, level) + L" and was left out");
        return false;
    }

    // Topics are addressed by position, so one unreadable topic would shift every later one: the
    // whole module goes instead.
    for (unsigned long i = 0; i < topics->children.GetCount(); ++i)
    {
        String titles[2];
        if (!TakeTexts(*topics->children[i], 2, titles))
        {
            LogSkipped(String(L"module ") + numberText +
                       L" has a topic without its two titles and was left out");
            return false;
        }
        // Keeps the order of the elements: the one at i = 0 becomes topic 1. The topicnumber
        // attribute is not read.
        module.AddTopic(titles[0], titles[1]);
    }
    return true;
}

bool ReadLevel(const XMLTag& tag, int gradeNumber, CatalogueLevel& level)
{
    String texts[4];
    if (!HasAttributes(tag, 1) || !TakeTexts(tag, 4, texts))
    {
        LogSkipped(String(L"a level without its number or its four texts was left out of grade ") +
                   ToText(gradeNumber));
        return false;
    }

    // Has to come before the modules are read, because level.number is what each of them is
    // checked against.
    level = CatalogueLevel(AttributeValue(tag, 0), texts[0], texts[1], texts[2], texts[3]);

    // A level may come without "Modules": it then has none.
    if (const XMLTag* modules = tag.FindChild(String(L"Modules"), nullptr))
    {
        for (unsigned long i = 0; i < modules->children.GetCount(); ++i)
        {
            CatalogueModule module;
            if (ReadModule(*modules->children[i], gradeNumber, level.number, module))
                level.modules.Add(module.number, module);
        }
    }
    return true;
}

bool ReadGrade(const XMLTag& tag, CatalogueGrade& grade)
{
    const XMLTag* levels = tag.FindChild(String(L"Levels"), nullptr);
    if (!HasAttributes(tag, 1) || levels == nullptr)
    {
        LogSkipped(String(L"a grade without its number or its levels was left out"));
        return false;
    }

    grade = CatalogueGrade(ToNumber(AttributeValue(tag, 0)));
    for (unsigned long i = 0; i < levels->children.GetCount(); ++i)
    {
        CatalogueLevel level;
        if (ReadLevel(*levels->children[i], grade.number, level))
            grade.levels.Add(level.number, level);
    }
    return true;
}

/** Appends a child with a text (escaped, and trimmed by the tag), self-closing when the text is
    empty. */
void AddText(XMLTag* parent, const wchar_t* name, const String& text)
{
    // The counterpart of XMLChildText: a title "A & B" goes out as "A &amp; B", and TakeTexts
    // gives "A & B" again.
    parent->AddChild(String(name), EncodeXMLText(text));
}

} // namespace

//==============================================================================
CatalogueModule::CatalogueModule(const String& numberText, const String& learningTitle_,
                                 const String& learningDescription_, const String& nativeTitle_,
                                 const String& nativeDescription_)
    : number(ToNumber(numberText)), learningTitle(learningTitle_), learningDescription(learningDescription_),
      nativeTitle(nativeTitle_), nativeDescription(nativeDescription_)
{
}

void CatalogueModule::AddTopic(const String& learningTopicTitle, const String& nativeTopicTitle)
{
    topics.Add(pair<String, String>(learningTopicTitle, nativeTopicTitle));
}

void CatalogueModule::WriteXML(XMLTag* parent) const
{
    XMLTag* tag = parent->AddChild(String(L"Module"));
    // ReadModule expects the number at index 0 and the version at index 1, then the four texts as
    // children 0 to 3.
    tag->AddAttribute(String(L"modulenumber"), ToText(number));
    tag->AddAttribute(String(L"moduleversion"), ToText(version));
    AddText(tag, L"learningtitle", learningTitle);
    AddText(tag, L"learningdescription", learningDescription);
    AddText(tag, L"nativetitle", nativeTitle);
    AddText(tag, L"nativedescription", nativeDescription);

    // Added even when there are no topics, because ReadModule refuses a module without it.
    XMLTag* topicsTag = tag->AddChild(String(L"Topics"));
    for (unsigned long i = 0; i < topics.GetCount(); ++i)
    {
        XMLTag* topic = topicsTag->AddChild(String(L"Topic"));
        topic->AddAttribute(String(L"topicnumber"), ToText(static_cast<int>(i) + 1));
        AddText(topic, L"learningtitle", topics[i].first);
        AddText(topic, L"nativetitle", topics[i].second);
    }
}

//==============================================================================
CatalogueLevel::CatalogueLevel(const String& numberText, const String& learningTitle_,
                               const String& learningDescription_, const String& nativeTitle_,
                               const String& nativeDescription_)
    : number(ToNumber(numberText)), learningTitle(learningTitle_), learningDescription(learningDescription_),
      nativeTitle(nativeTitle_), nativeDescription(nativeDescription_)
{
}

// Writes what ReadLevel takes: the number as attribute 0 and the four texts as children 0 to 3,
// with "Modules" after them so that it is not read as a text. Modules come out in the order of the
// map, which can differ from that of the element the level was read from.
void CatalogueLevel::WriteXML(XMLTag* parent) const
{
    XMLTag* tag = parent->AddChild(String(L"Level"));
    tag->AddAttribute(String(L"levelnumber"), ToText(number));
    AddText(tag, L"learningtitle", learningTitle);
    AddText(tag, L"learningdescription", learningDescription);
    AddText(tag, L"nativetitle", nativeTitle);
    AddText(tag, L"nativedescription", nativeDescription);

    XMLTag* modulesTag = tag->AddChild(String(L"Modules"));
    for (std::uint64_t i = 0; i < modules.GetCount(); ++i)
        modules.GetValue(i).WriteXML(modulesTag);
}

//==============================================================================
void CatalogueGrade::WriteXML(XMLTag* parent) const
{
    XMLTag* tag = parent->AddChild(String(L"Grade"));
    tag->AddAttribute(String(L"gradenumber"), ToText(number));
    // Needed even for a grade without levels, as ReadGrade refuses one that lacks it.
    XMLTag* levelsTag = tag->AddChild(String(L"Levels"));
    for (std::uint64_t i = 0; i < levels.GetCount(); ++i)
        levels.GetValue(i).WriteXML(levelsTag);
}

//==============================================================================
CatalogueCombo::CatalogueCombo(const String& learningLanguage, const String& nativeLanguage)
    : learning(learningLanguage), native(nativeLanguage)
{
}

// Checks the top of the element, then leaves the rest to ReadGrade. Only a problem at this top
// gives an empty handle; when every grade is left out, the result is still a catalogue, with no
// grades in it, so a handle that is not null does not prove that there is content.
SafeItem<CatalogueCombo> CatalogueCombo::ReadXML(const XMLTag* combo)
{
    const XMLTag* gradesTag = combo ? combo->FindChild(String(L"Grades"), nullptr) : nullptr;
    if (combo == nullptr || !HasAttributes(*combo, 2) || gradesTag == nullptr)
    {
        LogSkipped(String(L"a catalogue without its two languages or its grades was not read"));
        return SafeItem<CatalogueCombo>();
    }

    SafeItem<CatalogueCombo> result(new CatalogueCombo(AttributeValue(*combo, 0), AttributeValue(*combo, 1)));
    for (unsigned long i = 0; i < gradesTag->children.GetCount(); ++i)
    {
        CatalogueGrade grade;
        if (ReadGrade(*gradesTag->children[i], grade))
            result->grades.Add(grade.number, grade);
    }
    return result;
}

void CatalogueCombo::WriteXML(XMLTag* parent) const
{
    XMLTag* tag = parent->AddChild(String(L"Combo"));
    // Read back by position, learning as attribute 0 and native as attribute 1; exchanging these
    // two lines would exchange the languages on the next read.
    tag->AddAttribute(String(L"learning"), learning);
    tag->AddAttribute(String(L"native"), native);
    XMLTag* gradesTag = tag->AddChild(String(L"Grades"));
    for (std::uint64_t i = 0; i < grades.GetCount(); ++i)
        grades.GetValue(i).WriteXML(gradesTag);
}

String CatalogueCombo::GetPairKey() const
{
    // SplitPairKey in LanguageCombo.cpp cuts the key at this "_" again, so both have to use the
    // same separator.
    return learning + L"_" + native;
}

} // namespace Tesk
