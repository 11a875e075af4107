#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

// A port text is the decimal value of the whole text. Anything else, and any value
// above 65535, is no port: it fails like a text that is not a number and never
// wraps around to another port.
inline std::optional<quint16> parsePort(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    quint32 value = 0;
    for (QChar ch : text) {
        if (ch < QLatin1Char('0') || ch > QLatin1Char('9'))
            return std::nullopt;
        value = value * 10 + static_cast<quint32>(ch.unicode() - '0');
        if (value > 65535)
            return std::nullopt;
    }
    return static_cast<quint16>(value);
}
