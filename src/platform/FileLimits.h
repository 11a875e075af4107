#pragma once

// A write past the process's file size limit (ulimit -f) fails with an error the
// writer reports, instead of the signal that would end the whole program.
void ignoreFileSizeSignal();

// Writes through an open file go straight to the disk, not through the page cache,
// where the system offers that (on = true), or through the cache again. Direct
// writes need their memory, length and file position in whole kDirectAlign units.
// False when the system or the file system has no such mode, or the file is not a
// regular one (a named pipe, a device).
bool setDirectWrites(int fd, bool on);
constexpr long long kDirectAlign = 4096;
