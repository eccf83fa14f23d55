#include "core/files/JUCEFileImp.h"

#include <climits>
#include <ctime>
#include <string>

#include <juce_core/juce_core.h>

#include "core/linux/FileStatusImp.h"
#include "core/linux/FileSync.h"

namespace Tesk
{

namespace
{

// Output is handed to the system in blocks of this size. The buffer is our own: JUCE's stream
// syncs the file to the disc at every flush, which made each closed file cost a disc sync. What
// must survive a power cut is synced explicitly where it is replaced (core/linux/FileSync.h).
constexpr size_t outputBufferSize = 32768;

String FileFailure(const wchar_t* text, const String& fileName)
{
    String message(text);
    message << L" " << fileName;
    return message;
}

} // namespace

struct JUCEFileImp::Streams
{
    juce::File file;
    std::unique_ptr<juce::FileInputStream> input;
    std::unique_ptr<juce::FileOutputStream> output; // appending; unbuffered: every write goes to the system
    // Replacing: a new file beside the old one, put in its place at the close when every byte went
    // in, so that a full disc or a kill leaves the old file whole.
    std::unique_ptr<FileReplacementImp> replacement;
    std::uint64_t handedOver = 0; // bytes given to the replacement, or its position after a seek
    bool replacementFailed = false;
    std::string pending; // written, not yet handed to the system
};

JUCEFileImp::JUCEFileImp() : streams(std::make_unique<Streams>()) {}

JUCEFileImp::~JUCEFileImp() = default;

juce::File JUCEFileImp::ToJuceFile(const String& name)
{
    const std::string native = MakeAbsolute(name.CStr()).ToStdString();
    return juce::File(juce::String::fromUTF8(native.c_str(), static_cast<int>(native.size())));
}

String JUCEFileImp::MakeAbsolute(const wchar_t* name)
{
    const String given(name);
    if (given.IsEmpty() || given[0] == L'/')
        return given; // an empty name stays empty: JUCE's File of it is no file at all

    const String current(juce::File::getCurrentWorkingDirectory().getFullPathName().toRawUTF8());
    if (given == String(L"."))
        return current;

    // A leading '\\' or "c:/" means nothing special here: JUCE would take such a name relative
    // to the current folder as well (after an assertion), so it is joined here without one.
    String absolute(current);
    const String& read = absolute;
    if (read.IsEmpty() || read[read.Length() - 1] != L'/')
        absolute << L"/";
    absolute << given;
    return absolute;
}

FileDate JUCEFileImp::LocalFileDate(std::int64_t millisecondsSince1970)
{
    const std::int64_t ms = millisecondsSince1970;
    std::time_t instant = static_cast<std::time_t>(ms >= 0 ? ms / 1000 : -((999 - ms) / 1000));
    std::tm fields{};
    localtime_r(&instant, &fields);

    FileDate date;
    date.day = fields.tm_mday;
    date.month = fields.tm_mon + 1;
    date.year = fields.tm_year + 1900;
    date.hour = fields.tm_hour;
    date.minute = fields.tm_min;
    return date;
}

bool JUCEFileImp::IsOpen() const
{
    return streams->input != nullptr || streams->output != nullptr || streams->replacement != nullptr;
}

FileDate JUCEFileImp::GetDate(const wchar_t* fileName) const
{
    const juce::File file = ToJuceFile(String(fileName));
    return LocalFileDate(file.getLastModificationTime().toMilliseconds());
}

std::uint64_t JUCEFileImp::GetSize(const wchar_t* fileName) const
{
    const juce::File file = ToJuceFile(String(fileName));
    return static_cast<std::uint64_t>(file.getSize());
}

std::uint64_t JUCEFileImp::GetPosition() const
{
    if (mode == 1 && streams->output != nullptr)
        return static_cast<std::uint64_t>(streams->output->getPosition()) + streams->pending.size();
    if (mode == 1 && streams->replacement != nullptr)
        return streams->handedOver + streams->pending.size();
    if (mode == 0 && streams->input != nullptr)
        return static_cast<std::uint64_t>(streams->input->getPosition());
    return 0;
}

void JUCEFileImp::SetPosition(std::uint64_t position)
{
    if (mode == 1 && streams->output != nullptr)
    {
        // A failure shows in the stream's status, which the next flush or close reports.
        (void)WritePending();
        streams->output->setPosition(static_cast<juce::int64>(position));
    }
    else if (mode == 1 && streams->replacement != nullptr)
    {
        // A failure is remembered, and the next write, flush or close reports it.
        if (WritePending())
        {
            ErrorInfo* error = streams->replacement->Seek(position);
            if (error == nullptr)
                streams->handedOver = position;
            else
                NoteReplacementFailure(error);
        }
    }
    else if (mode == 0 && streams->input != nullptr)
        streams->input->setPosition(static_cast<juce::int64>(position));
}

String JUCEFileImp::OpenForRead(const wchar_t* fileName)
{
    name = String(fileName);
    streams->file = ToJuceFile(name);
    mode = 0;

    auto input = std::make_unique<juce::FileInputStream>(streams->file);
    if (input->failedToOpen())
        return FileFailure(L"Couldn't open to read, file", name);

    streams->input = std::move(input);
    return String();
}

String JUCEFileImp::OpenForWrite(const wchar_t* fileName, bool append)
{
    name = String(fileName);
    streams->file = ToJuceFile(name);
    mode = 1;
    unflushed = false;
    systemError = 0;
    streams->pending.clear();
    streams->output.reset();
    streams->replacement.reset(); // an earlier replacement that was never closed is dropped

    // Replacing writes a new file beside the old one (a folder of that name, or a link to one,
    // makes the open fail); the old file stays as it is until the close puts the new one in place.
    if (!append)
    {
        auto replacement =
            std::make_unique<FileReplacementImp>(String(streams->file.getFullPathName().toRawUTF8()), false);
        if (ErrorInfo* error = replacement->Open())
        {
            NoteReplacementFailure(error);
            return FileFailure(L"Couldn't open to write, file", name);
        }
        streams->replacement = std::move(replacement);
        streams->handedOver = 0;
        streams->replacementFailed = false;
        return String();
    }

    auto output = std::make_unique<juce::FileOutputStream>(streams->file, 0);
    if (output->failedToOpen())
        return FileFailure(L"Couldn't open to write, file", name);

    streams->output = std::move(output);
    return String();
}

String JUCEFileImp::Read(void* buffer, std::uint64_t& count, bool& end)
{
    if (streams->input == nullptr)
        return FileFailure(L"Can't read unopened file", name);

    // The stream takes a signed 32-bit count: one read asks for less than 2 GiB.
    const int wanted = count > static_cast<std::uint64_t>(INT_MAX) ? INT_MAX : static_cast<int>(count);
    const int got = wanted > 0 ? streams->input->read(buffer, wanted) : 0;
    count = got > 0 ? static_cast<std::uint64_t>(got) : 0;
    end = count == 0;
    return String();
}

String JUCEFileImp::Write(const void* data, std::uint64_t& count)
{
    if (streams->output == nullptr && streams->replacement == nullptr)
        return FileFailure(L"Can't write unopened file", name);

    if (count == 0)
        return String();

    unflushed = true;
    // A stream that has failed takes nothing more.
    if (OutputFailed())
    {
        count = 0;
        return FileFailure(L"Problem writing to file", name);
    }
    streams->pending.append(static_cast<const char*>(data), static_cast<size_t>(count));
    if (streams->pending.size() >= outputBufferSize && !WritePending())
    {
        count = 0;
        return FileFailure(L"Problem writing to file", name);
    }
    return String();
}

bool JUCEFileImp::OutputFailed() const
{
    if (streams->replacement != nullptr)
        return streams->replacementFailed;
    return streams->output->getStatus().failed();
}

void JUCEFileImp::NoteReplacementFailure(ErrorInfo* error)
{
    systemError = error->GetSystemError();
    delete error; // the failure texts here are the medium's own; the number is what is kept
    streams->replacementFailed = true;
}

bool JUCEFileImp::WritePending()
{
    std::string& pending = streams->pending;
    if (streams->replacement != nullptr)
    {
        if (streams->replacementFailed || pending.empty())
        {
            pending.clear();
            return !streams->replacementFailed;
        }
        ErrorInfo* error = streams->replacement->Write(pending.data(), pending.size());
        if (error == nullptr)
            streams->handedOver += pending.size();
        else
            NoteReplacementFailure(error);
        pending.clear();
        return error == nullptr;
    }
    if (pending.empty())
        return !streams->output->getStatus().failed();
    const bool written = streams->output->write(pending.data(), pending.size());
    pending.clear();
    return written && !streams->output->getStatus().failed();
}

String JUCEFileImp::FlushOutput()
{
    bool failed = !WritePending();
    unflushed = false;
    if (streams->replacement != nullptr)
        return failed ? FileFailure(L"Problem flushing file", name) : String();

    juce::FileOutputStream& output = *streams->output;

    // JUCE drops the rest of its buffer without an error status when the system takes only
    // part of it (a disc that fills up), so a regular file must also be as long as what was
    // written to it.
    std::uint64_t length = 0;
    if (!failed && ReadRegularFileSizeImp(streams->file.getFullPathName().toRawUTF8(), length))
        failed = length < static_cast<std::uint64_t>(output.getPosition());

    return failed ? FileFailure(L"Problem flushing file", name) : String();
}

String JUCEFileImp::Flush()
{
    if (streams->output == nullptr && streams->replacement == nullptr)
        return FileFailure(L"Can't flush unopened file", name);
    return FlushOutput();
}

void JUCEFileImp::DropReplacement()
{
    if (streams->replacement == nullptr)
        return;
    streams->replacement.reset();
    streams->pending.clear();
    unflushed = false;
}

String JUCEFileImp::Close()
{
    if (streams->input != nullptr)
    {
        streams->input.reset();
        return String();
    }

    if (streams->output != nullptr)
    {
        String failure = unflushed ? FlushOutput() : String();
        streams->output.reset();
        return failure;
    }

    if (streams->replacement != nullptr)
    {
        // Only a whole file takes the old one's place; a failed one goes, and the old one stays.
        String failure = FlushOutput();
        std::unique_ptr<FileReplacementImp> replacement = std::move(streams->replacement);
        if (!failure.IsEmpty())
            return failure;
        if (ErrorInfo* error = replacement->Commit())
        {
            NoteReplacementFailure(error);
            return FileFailure(L"Couldn't replace file", name);
        }
        return String();
    }

    return String();
}

} // namespace Tesk
