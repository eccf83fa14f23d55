#pragma once

/*
    The locks a member or a function needs, written where it is declared so that the compiler
    checks every use: clang, with -Wthread-safety, reports a guarded member read or written without
    its lock held, and a function called without the locks it requires. Other compilers see
    nothing; the annotations cost nothing at run time.

    A lock type is a capability (CritSection); a block's hold of one is a scoped capability
    (CritSectionLock). A member says GUARDED_BY(lock); a function that must be called with a lock
    held says REQUIRES(lock), one that takes it itself may say EXCLUDES(lock); an accessor that
    hands out a lock says RETURN_CAPABILITY(lock), so that a hold taken through it counts for the
    lock's own name. The check knows nothing of re-entry: it sees each function on its own, so a
    function that takes a lock its caller already holds is not reported, but one that takes the
    same lock twice in one body is.

    NO_THREAD_SAFETY_ANALYSIS leaves one function unchecked: the lock types' own code, and the
    rare function whose locking the check cannot follow (say why where it is used).
*/

#if defined(__clang__) && defined(__has_attribute)
#if __has_attribute(guarded_by)
#define VELNORA_THREAD_ANNOTATION(x) __attribute__((x))
#endif
#endif
#ifndef VELNORA_THREAD_ANNOTATION
#define VELNORA_THREAD_ANNOTATION(x)
#endif

#ifndef CAPABILITY
#define CAPABILITY(x) VELNORA_THREAD_ANNOTATION(capability(x))
#endif

#ifndef SCOPED_CAPABILITY
#define SCOPED_CAPABILITY VELNORA_THREAD_ANNOTATION(scoped_lockable)
#endif

#ifndef GUARDED_BY
#define GUARDED_BY(x) VELNORA_THREAD_ANNOTATION(guarded_by(x))
#endif

#ifndef PT_GUARDED_BY
#define PT_GUARDED_BY(x) VELNORA_THREAD_ANNOTATION(pt_guarded_by(x))
#endif

#ifndef REQUIRES
#define REQUIRES(...) VELNORA_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#endif

#ifndef ACQUIRE
#define ACQUIRE(...) VELNORA_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#endif

#ifndef RELEASE
#define RELEASE(...) VELNORA_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
#endif

#ifndef EXCLUDES
#define EXCLUDES(...) VELNORA_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
#endif

#ifndef RETURN_CAPABILITY
#define RETURN_CAPABILITY(x) VELNORA_THREAD_ANNOTATION(lock_returned(x))
#endif

#ifndef NO_THREAD_SAFETY_ANALYSIS
#define NO_THREAD_SAFETY_ANALYSIS VELNORA_THREAD_ANNOTATION(no_thread_safety_analysis)
#endif
