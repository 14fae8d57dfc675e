#pragma once

// A stack of the calling thread's own for signal handlers. A thread whose
// stack has overflowed has no room left to run a handler on it: with this
// stack the crash report still writes its report of the overflow. The
// program's threads get one as they start (Thread, ThreadTask, the logger's
// thread); the thread that installs the crash report gets one then.
//
// A thread that has a signal stack already (one set up by a sanitizer, or
// an earlier call) keeps it. The stack lasts until the thread ends; its
// lowest page is left inaccessible, so that a handler running out of it
// faults instead of writing over other memory. Does nothing where the
// platform has no signal stacks.
//
// True when the thread has a signal stack after the call.
bool installSignalStack();

// Whether the calling thread has a signal stack, and its size in bytes.
bool hasSignalStack(unsigned long *size = nullptr);
