#pragma once

// Windows only. A window program (no console of its own) started from a console
// writes its answers (--help, --version, a refused flag) to that console; where
// standard output and error already lead somewhere (a pipe, a file) they stay.
void attachParentConsole();
