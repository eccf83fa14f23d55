#pragma once

// A disc that fills up: a small tmpfs mounted on a folder for the life of the object, so that a
// test can show what a write does when the disc takes no more. Mounting needs root (as the tests
// run here and in CI); where it is refused, IsMounted is false and the test skips, saying why.

#include "tests/support/ScratchFolder.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/mount.h>
#include <unistd.h>

namespace Tesk::Testing
{

class SmallDisc
{
public:
    /** Mounts a tmpfs of kilobytes on folder, which must exist and be empty (a fresh scratch
        folder when none is given). */
    explicit SmallDisc(int kilobytes = 64, std::string folder = std::string())
        : where(folder.empty() ? scratch.Path() : std::move(folder))
    {
        const std::string options = "size=" + std::to_string(kilobytes) + "k,mode=0755";
        if (::mount("tmpfs", where.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0)
            mounted = true;
        else
            refusal = std::string("cannot mount a small tmpfs here (") + std::strerror(errno) + ")";
    }

    ~SmallDisc()
    {
        if (mounted)
            ::umount2(where.c_str(), MNT_DETACH);
    }

    SmallDisc(const SmallDisc&) = delete;
    SmallDisc& operator=(const SmallDisc&) = delete;

    bool IsMounted() const { return mounted; }
    const std::string& Refusal() const { return refusal; }
    const std::string& Path() const { return where; }
    std::string Path(const std::string& relative) const { return where + "/" + relative; }

    /** Takes every byte that is left with one filler file; true once a write was refused for
        want of room. */
    bool Fill() const
    {
        const int descriptor = ::open(Path(".filler").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (descriptor < 0)
            return false;
        const std::string block(4096, 'f');
        bool full = false;
        for (;;)
        {
            const ssize_t written = ::write(descriptor, block.data(), block.size());
            if (written < static_cast<ssize_t>(block.size()))
            {
                // A last piece that fitted in part: one more byte finds the disc full.
                full = written >= 0 ? ::write(descriptor, "f", 1) < 0 && errno == ENOSPC : errno == ENOSPC;
                break;
            }
        }
        ::close(descriptor);
        return full;
    }

private:
    ScratchFolder scratch{"velnora-disc"};
    std::string where;
    bool mounted = false;
    std::string refusal;
};

} // namespace Tesk::Testing
