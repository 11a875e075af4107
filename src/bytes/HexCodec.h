#pragma once

#include <QByteArray>
#include <QStringView>
#include <optional>
#include <stdexcept>

// The two hex text forms: the send form typed by the user ("41 4 2 43", spaces
// anywhere) and the display form of received bytes ("41 42 43 ").
namespace HexCodec {

// The value of a hex digit, -1 for any other character.
int digitValue(char16_t c);
// True when the text holds only hex digits and spaces (the empty text too).
bool isHexText(QStringView text);

// nullopt is a refusal: the text holds something other than hex digits and spaces.
std::optional<QByteArray> ParseHexText(const QByteArray &text);
char UpcaseHexDigit(char c);
int HexStrToInt(const QByteArray &digits);
QByteArray FormatHexDisplay(const QByteArray &payload);
// The same form written to out, which has room for 3 * payload.size() bytes; returns
// the end of what was written.
char *FormatHexDisplayInto(QByteArrayView payload, char *out);

struct ConversionError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
// Throws ConversionError on a group that is not a hexadecimal number.
QByteArray ParseHexDisplay(const QByteArray &text);

} // namespace HexCodec
