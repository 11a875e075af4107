#pragma once

#include <QtGlobal>

namespace Memory {

// Faults in the whole pages of [begin, end) with one call instead of a page fault
// for every 4 KiB as they are first written, which a virtual machine makes
// expensive. Small ranges, and systems without the call, are left alone.
void prefault(const char *begin, const char *end);

} // namespace Memory
