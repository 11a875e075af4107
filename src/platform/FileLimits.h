#pragma once

// A write past the process's file size limit (ulimit -f) fails with an error the
// writer reports, instead of the signal that would end the whole program.
void ignoreFileSizeSignal();
