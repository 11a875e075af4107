#pragma once

#include <QString>

// The one line the program gives instead of a window when there is no display to
// show it on; `why` says what is missing.
QString noDisplayLine(const QString &why);

// Holds back what Qt says while the application connects to the display. When no
// X server answers there, Qt would print its plugin advice and abort, which reads
// like a broken installation: the program ends instead with the one line above and
// exit code 1. Any other failure is passed on as Qt gives it. Once the guard ends,
// the held messages are passed on in order and the earlier handler is back.
class DisplayGuard {
public:
    DisplayGuard();
    ~DisplayGuard();
    DisplayGuard(const DisplayGuard &) = delete;
    DisplayGuard &operator=(const DisplayGuard &) = delete;
};
