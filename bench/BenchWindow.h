#pragma once

#include "platform/Alerts.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtGlobal>
#include <cstdio>

// Message boxes of a benchmarked window: the first few are printed, none is shown.
class QuietAlerts : public Alerts {
public:
    explicit QuietAlerts(const char *who) : m_who(who) {}
    void warning(const QString &t) override { note("warning", t); }
    void information(const QString &t) override { note("information", t); }
    void error(const QString &t) override { note("error", t); }
    int count = 0;

private:
    void note(const char *kind, const QString &t)
    {
        if (count++ < 5)
            std::fprintf(stderr, "%s %s: %s\n", m_who, kind, qPrintable(t));
    }
    const char *m_who;
};

// Before the application starts: no display, and settings and the copy lock in
// `home`, so a benchmark never touches the user's own.
inline void prepareHeadless(const QTemporaryDir &home)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path()));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(home.path()));
}
