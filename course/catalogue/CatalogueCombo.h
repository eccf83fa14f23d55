#pragma once

#include "core/containers/Map.h"
#include "core/containers/Refcounted.h"
#include "core/text/String.h"
#include "core/xml/XML.h"

namespace Tesk
{

/** The topic titles of a module, one (learning title, native title) pair per topic in catalogue
    order; topic k of the module is the k-th pair, counting from 1. */
using CatalogueTopics = NonSortableVArray<pair<String, String>, pair<String, String>>;

/** One module of a catalogue: its number (which also tells its grade and level), the version of
    its course content, its titles and descriptions in both languages and its topic titles.

    A plain value: copying copies the topics. */
class CatalogueModule
{
public:
    CatalogueModule() = default;
    /** The number is decimal text (optional sign, digits up to the first other character, 0
        without digits); version 0, no topics. */
    CatalogueModule(const String& numberText, const String& learningTitle, const String& learningDescription,
                    const String& nativeTitle, const String& nativeDescription);

    /** Appends one topic after the others. */
    void AddTopic(const String& learningTopicTitle, const String& nativeTopicTitle);

    /** Appends one "Module" element with its four texts and its "Topics" to parent. */
    void WriteXML(XMLTag* parent) const;

    int number = 0;
    int version = 0; // 0 until set; pages refuse a module newer than they handle
    String learningTitle;
    String learningDescription;
    String nativeTitle;
    String nativeDescription;
    CatalogueTopics topics;
};

/** One level of a grade: its number, its titles and descriptions in both languages and its
    modules by module number (ascending). A plain value: copying copies the modules. */
class CatalogueLevel
{
public:
    CatalogueLevel() = default;
    /** The number is decimal text, as for a module; no modules. */
    CatalogueLevel(const String& numberText, const String& learningTitle, const String& learningDescription,
                   const String& nativeTitle, const String& nativeDescription);

    /** Appends one "Level" element with its four texts and its "Modules" to parent. */
    void WriteXML(XMLTag* parent) const;

    int number = 0;
    String learningTitle;
    String learningDescription;
    String nativeTitle;
    String nativeDescription;
    Map<CatalogueModule, int> modules;
};

/** One grade of a catalogue: its number and its levels by level number (ascending). */
class CatalogueGrade
{
public:
    CatalogueGrade() = default;
    explicit CatalogueGrade(int gradeNumber) : number(gradeNumber) {}

    /** Appends one "Grade" element with its "Levels" to parent. */
    void WriteXML(XMLTag* parent) const;

    int number = 0;
    Map<CatalogueLevel, int> levels;
};

/**
    The catalogue of one language pair: what its course holds, as grades, levels, modules and
    topics with their numbers and titles. It arrives as a "Combo" element in a server reply and is
    kept in the pair's catalogue file (see CatalogueFile.h).

    A module is listed under the grade and level that its number gives (SplitModuleNumber), so a
    user finds it by splitting the number and looking up grades, levels and modules in turn. The
    keyed lookups throw "Unable to find keyed item in map" for an absent number; FindValue does not.

    Shared through SafeItem<CatalogueCombo>; built once by ReadXML (or by hand) and only read
    afterwards, by the thread that holds the handle. No locking of its own.
*/
class CatalogueCombo
{
public:
    CatalogueCombo() = default;
    CatalogueCombo(const String& learningLanguage, const String& nativeLanguage);

    /** Builds a catalogue from a "Combo" element (from a reply or a catalogue file).

        The element comes from outside, so every child and attribute is checked before it is
        used: a grade, level or module that lacks one of them, a module with an incomplete topic,
        and a module whose number does not give the grade and level it is listed under are left
        out, each with a record in the error log. An element without its two languages or its
        "Grades" (or a null element) gives an empty handle, also logged. Attributes and the text
        children are taken by position, not by name; texts are kept as read, not trimmed. */
    static SafeItem<CatalogueCombo> ReadXML(const XMLTag* combo);

    /** Appends the "Combo" element of this catalogue to parent; texts are trimmed at both ends
        and topics are numbered from 1 in list order. */
    void WriteXML(XMLTag* parent) const;

    /** The learning language's name, "_" and the native language's name. */
    String GetPairKey() const;

    String learning;
    String native;
    Map<CatalogueGrade, int> grades;
};

} // namespace Tesk
