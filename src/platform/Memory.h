#pragma once

#include <QtGlobal>

namespace Memory {

// Faults in the whole pages of [begin, end) with one call instead of a page fault
// for every 4 KiB as they are first written, which a virtual machine makes
// expensive. Small ranges, and systems without the call, are left alone.
void prefault(const char *begin, const char *end);

// A block of memory of its own, given back to the system whole when released
// (the allocator would keep freed blocks of a size it sees often, and the pages
// with them). Null when there is none.
char *allocate(qsizetype size);
void release(char *block, qsizetype size);

} // namespace Memory
