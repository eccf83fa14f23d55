/*
 * Rewrites path texts by splitting them into tokens and joining these again, and cuts them by
 * searching for separators. The folder part is what remains once the file name is taken off, so
 * the two agree on where the name starts. The visible-name check likewise builds on the bare-name
 * check.
 */
#include "core/util/Path.h"

#include "core/containers/VarArray.h"
#include "core/linux/PlatformServicesImp.h"
#include "core/text/TextTokenizer.h"

namespace Tesk
{

namespace
{
bool IsSlashOrBackslash(wchar_t c)
{
    return c == L'/' || c == L'\\';
}

bool EndsFolderPart(wchar_t c)
{
    return c == L'/' || c == L'\\' || c == L':';
}

wchar_t LastCharacter(const String& text)
{
    return text.IsEmpty() ? 0 : text[text.Length() - 1];
}
} // namespace

String MakeNativePath(const String& path)
{
    if (path.IsEmpty() || path.Find(String(L"\\")) < 0)
        return path;

    String source = path;
    // As a separator, a leading backslash would vanish in the tokenizer; as "/" it stays in the
    // first word, so "\a\b" yields "/a" and "b".
    if (source[0] == L'\\')
        source[0] = L'/';

    TextTokenizer words(source);
    words.splitBackslash = true;
    String result;
    String word;
    while (words.GetNextToken(word))
        result << word << L'/';

    // The loop puts "/" after the last word too; it stays only if the path ended with a separator.
    if (!IsSlashOrBackslash(LastCharacter(source)))
        result.Truncate(result.Length() - 1);
    return result;
}

String NormalisePath(const String& path)
{
    String result;
    wchar_t first = path.IsEmpty() ? 0 : path[0];
    if (IsSlashOrBackslash(first))
        result << first;

    TextTokenizer tokenizer(path);
    tokenizer.splitSlash = true;
    tokenizer.splitBackslash = true;

    // A ".." cancels the part before it; with nothing but ".." before it, there is nothing to
    // cancel and it stays, so the kept parts are a run of ".." followed by ordinary parts.
    const String up(L"..");
    NonSortableVArray<String> kept;
    String word;
    while (tokenizer.GetNextToken(word))
    {
        // "a/b/../../../c" drops b, then a, keeps the third ".." and ends as "../c".
        if (word == up && kept.GetCount() > 0 && kept[kept.GetCount() - 1] != up)
            kept.RemoveAt(kept.GetCount() - 1);
        else
            kept.Add(word);
    }

    const wchar_t joiner = UsesBackslashSeparator ? L'\\' : L'/';
    for (std::uint64_t i = 0; i < kept.GetCount(); ++i)
    {
        if (i > 0)
            result << joiner;
        result << kept[i];
    }
    return result;
}

String GetFileName(const String& path)
{
    unsigned long length = path.Length();
    // i stands one past the character tested, so the unsigned count can stop at 0: in "a/bc" the
    // slash matches at i = 2 and Mid(2) gives "bc".
    for (unsigned long i = length; i > 0; --i)
        if (EndsFolderPart(path[i - 1]))
            return path.Mid(i);
    return path;
}

String GetFolderPart(const String& path)
{
    String folder = path.Left(path.Length() - GetFileName(path).Length());
    if (folder.IsEmpty())
        return folder;
    if (IsSlashOrBackslash(LastCharacter(folder)))
        folder.Truncate(folder.Length() - 1);
    return folder;
}

String SplitExtension(const String& name, String& extension)
{
    int dot = name.ReverseFind(String(L"."));
    if (dot < 0)
    {
        extension.Clear();
        return name;
    }
    // Written before name is read for the last time, so extension must be a different string from
    // name.
    extension = name.Mid(static_cast<unsigned long>(dot));
    return name.Left(static_cast<unsigned long>(dot));
}

int SetFileAttributesNormal(const String& path)
{
    return SetFileAttributesNormalImp(path) ? 1 : 0;
}

bool IsBareFileName(const String& name)
{
    if (name.IsEmpty())
        return false;
    // A NUL written into the middle would hide the rest of the name from every search below.
    for (unsigned long i = 0; i < name.Length(); ++i)
        if (name[i] == 0 || IsSlashOrBackslash(name[i]))
            return false;
    return name.Find(String(L"..")) < 0;
}

bool IsVisibleBareFileName(const String& name)
{
    // The first check rules out an empty name, so name[0] exists.
    return IsBareFileName(name) && name[0] != L'.';
}

} // namespace Tesk
