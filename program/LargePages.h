#pragma once

#include <cstddef>

// Asks the system to back the part of [begin, begin + bytes) that is made of
// whole large pages (2 MiB) with large pages; the ends are left to ordinary
// pages. Callers pass a range they are about to fill completely, so no page
// is committed that would not be filled anyway. A program of a million lines
// then takes a few dozen page faults instead of tens of thousands, which on a
// virtual machine can cost more than reading and splitting the text.
// Does nothing where the system has no such advice, and for ranges below
// 2 MiB.
void adviseLargePages(const void *begin, std::size_t bytes);
