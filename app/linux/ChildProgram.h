#pragma once

#include "core/errors/ErrorInfo.h"

#include <atomic>
#include <string>
#include <vector>

/** A program run as a child of this one, tied to it: its standard input is a pipe whose other
    end only this process holds (closed on every exec, so no other child inherits it), and the
    kernel closes that end when this process ends, however it ends; a child that watches its input
    (the content server's --end-with-input) ends with it. Its standard output is read line by line;
    its standard error is appended to a file.

    It starts with an empty signal mask and the default handling of SIGPIPE, SIGINT and SIGTERM,
    whatever the starting thread had. Start, ReadLine and the destructor belong to the owner; Stop
    may also come from another thread while ReadLine waits, which then sees the output end. */
class ChildProgram
{
public:
    ChildProgram() = default;
    /** Stops the child (as Stop with a short grace) and closes the pipes. */
    ~ChildProgram();
    ChildProgram(const ChildProgram&) = delete;
    ChildProgram& operator=(const ChildProgram&) = delete;

    /** Starts command[0] (a path, not looked up) with the rest as its arguments. The error when
        the pipes or the process could not be made, or it runs already. */
    [[nodiscard]] Tesk::ErrorInfo* Start(const std::vector<std::string>& command,
                                         const std::string& errorFile);

    /** The next line of its output, without its line end; false when the output ended (the child
        went) or none was complete within milliseconds. */
    bool ReadLine(std::string& line, int milliseconds);

    /** Asks the child to end (SIGTERM), gives it up to graceMilliseconds, then kills it, and
        collects it. Nothing happens when it never ran or was stopped already. */
    void Stop(int graceMilliseconds);

    /** The child's process id while it runs; -1 before the start and after the stop. */
    int GetProcessId() const;

private:
    void CloseInput();

    std::atomic<int> pid{-1};
    std::atomic<int> input{-1}; // the write end of the child's standard input
    int output = -1;            // the read end of its standard output; the owner's
    std::string pending;        // output read past the last line handed out
};
