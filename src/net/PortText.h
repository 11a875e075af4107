#pragma once

#include <QString>
#include <optional>

// A port text is the decimal value of the whole text; anything else, or a value
// outside 0 ... 65535, is no port (never wrapped around to another port).
inline std::optional<quint16> parsePort(const QString &text)
{
    bool ok = false;
    const uint value = text.toUInt(&ok, 10);
    if (!ok || value > 65535 || text.trimmed() != text || text.startsWith(QLatin1Char('+')))
        return std::nullopt;
    return quint16(value);
}
