#include "platform/LineAlerts.h"

#include <QDateTime>
#include <QFile>
#include <cstdio>

LineAlerts::LineAlerts(QIODevice *out) : m_out(out)
{
    if (!m_out) {
        auto *err = new QFile;
        err->open(stderr, QIODevice::WriteOnly | QIODevice::Unbuffered);
        m_out = err;
        m_own = true;
    }
}

LineAlerts::~LineAlerts()
{
    if (m_own)
        delete m_out;
}

void LineAlerts::line(const char *kind, const QString &text)
{
    // A text of several lines stays one line, so that each report is one.
    QString flat = text;
    flat.replace(QLatin1String("\r\n"), QLatin1String(" "))
        .replace(QLatin1Char('\r'), QLatin1Char(' '));
    flat.replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QByteArray out = QDateTime::currentDateTime().toString(Qt::ISODateWithMs).toUtf8() + ' ' +
                           kind + ": " + flat.toUtf8() + '\n';
    m_out->write(out);
}
