// The hex codec both ways: any bytes survive the display form, and any text is
// either refused or parsed to bytes whose display form parses back to them.
#include "FuzzCheck.h"
#include "bytes/HexCodec.h"

#include <QString>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));

    // Bytes -> display form -> bytes.
    const QByteArray display = HexCodec::FormatHexDisplay(input);
    FUZZ_CHECK(display.size() == 3 * input.size());
    FUZZ_CHECK(HexCodec::ParseHexDisplay(display) == input);
    // The display form is also a valid send form, for the same bytes.
    const std::optional<QByteArray> again = HexCodec::ParseHexText(display);
    FUZZ_CHECK(again && *again == input);

    // Send form -> bytes: refused exactly when something else than digits and spaces.
    const std::optional<QByteArray> parsed = HexCodec::ParseHexText(input);
    FUZZ_CHECK(parsed.has_value() == HexCodec::isHexText(QString::fromLatin1(input)));
    if (!parsed)
        return 0;
    qsizetype digits = 0;
    for (char c : input)
        digits += c != ' ';
    FUZZ_CHECK(parsed->size() == (digits + 1) / 2);
    const QByteArray shown = HexCodec::FormatHexDisplay(*parsed);
    FUZZ_CHECK(HexCodec::ParseHexText(shown) == parsed);
    // An even number of digits reads back digit for digit, upper-cased.
    if (digits % 2 == 0) {
        QByteArray typed = input;
        typed.replace(' ', QByteArray());
        QByteArray plain = shown;
        plain.replace(' ', QByteArray());
        FUZZ_CHECK(plain == typed.toUpper());
    }
    return 0;
}
