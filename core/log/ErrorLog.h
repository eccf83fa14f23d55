#pragma once

#include "core/errors/ErrorInfo.h"
#include "core/text/String.h"

namespace Tesk
{

/*
    The error log: where the system puts the failures that it shows to nobody.

    Records are appended to one of three files in the log folder, "1.log", "2.log" and "3.log",
    for months 1-4, 5-8 and 9-12 of universal time. A record is, in UTF-8 without a mark,
    the universal time as "YYYY/MM/DD hh:mm:ss", one blank, the message unchanged, CR LF and one
    NUL byte. The file of a period is deleted just before the first record written to it in a run
    (and at each change of period during a run) when it was begun in another year.

    Any thread may call LogError at any time: the whole of a record's writing is serialised by
    the critical section "logging", taken inside whatever the caller holds; inside it only
    "TimeImp" and "RefCountControl" are taken. The folder and the section live until the
    process ends.
*/

/** Sets the folder the records go to (it must exist; it is not created). An empty folder
    stops logging again. The files of a newly set folder are checked against the older-year
    rule before their first record. Called once during start-up, and by tests. */
void SetLogFolder(const String& folder);

/** Writes one record of the error's message, deletes the error and sets the pointer to null.
    A null pointer does nothing and takes no lock. Never fails: with no folder set, or a folder
    or file that cannot be written, the record is lost and the error is still deleted. */
void LogError(ErrorInfo*& error);

/** LogError for an error that nothing else holds, such as a call's result handed straight on. */
inline void LogReturnedError(ErrorInfo* error)
{
    LogError(error);
}

/** Appends one record to the file of month's period in folder, checking that file's year first
    when the period differs from the last record's; a file of an earlier year is replaced by the
    record in one step, so that a disc that takes nothing more leaves the old file, never an empty
    one. Called by LogError, under "logging". */
void AppendToLogFile(const String& folder, const String& text, const String& stamp, int month, int year);

/** Whether the log file at path was begun in another year: its first word does not begin with
    year in decimal. A file that cannot be read or has no first word is not. Called by
    AppendToLogFile, under "logging". */
bool CheckLogFileYear(const String& path, int year);

} // namespace Tesk
