#pragma once

// What a race detector (ThreadSanitizer) is told about the program's own
// hand-offs between threads. The toolkit's event queue is guarded by a lock
// the detector cannot see in a toolkit built without it, so a call posted to
// another thread would look like a race on everything it carries. The
// posting side marks its work as handed over (handOver) before it posts, the
// receiving side takes it over (takeOver) before it touches it; between the
// two, the toolkit's own moves of the posted event are not watched
// (UnwatchedScope). Without the detector all of it compiles to nothing.

#if defined(__SANITIZE_THREAD__)
#define QCNC_RACE_DETECTOR 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define QCNC_RACE_DETECTOR 1
#endif
#endif

#ifdef QCNC_RACE_DETECTOR
extern "C" {
void __tsan_acquire(void *addr);
void __tsan_release(void *addr);
void __tsan_ignore_thread_begin();
void __tsan_ignore_thread_end();
}
#endif

namespace race {

// Everything this thread wrote so far happens before what a thread does
// after takeOver(token).
inline void handOver(const void *token)
{
#ifdef QCNC_RACE_DETECTOR
    __tsan_release(const_cast<void *>(token));
#else
    (void)token;
#endif
}

inline void takeOver(const void *token)
{
#ifdef QCNC_RACE_DETECTOR
    __tsan_acquire(const_cast<void *>(token));
#else
    (void)token;
#endif
}

// The accesses of this thread inside the scope are not watched: the
// toolkit's handling of a posted event, which its own lock orders.
class UnwatchedScope
{
public:
    UnwatchedScope()
    {
#ifdef QCNC_RACE_DETECTOR
        __tsan_ignore_thread_begin();
#endif
    }
    ~UnwatchedScope()
    {
#ifdef QCNC_RACE_DETECTOR
        __tsan_ignore_thread_end();
#endif
    }
    UnwatchedScope(const UnwatchedScope &) = delete;
    UnwatchedScope &operator=(const UnwatchedScope &) = delete;
};

} // namespace race
