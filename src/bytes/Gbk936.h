#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// Code page 936 from a table of our own, for a Qt without a GBK converter (the
// Windows build has no ICU): byte for byte what the converter gives. Bytes below 0x80
// are ASCII, 0x80 is the euro sign and 0xFF U+F8F5; a lead byte 0x81 to 0xFE with a
// trail byte 0x40 to 0xFE (not 0x7F) is one character; a lead byte with any other
// byte after it is U+FFFD, and that byte is read again on its own.
namespace Gbk936 {

constexpr int kLeads = 0xFE - 0x81 + 1;
constexpr int kTrails = 0xFE - 0x40 + 1;
// By (lead - 0x81) * kTrails + (trail - 0x40); 0 where the pair is no character.
extern const char16_t kPairs[kLeads * kTrails];

// Characters GBK cannot hold become '?', a surrogate pair one '?'.
QByteArray encode(QStringView text);
// `held`, when given, is a lead byte left from the piece before (-1: none) and takes
// one left at the end of this piece; without it, a lead byte at the end is dropped,
// as the converter drops it.
QString decode(QByteArrayView bytes, int *held = nullptr);

} // namespace Gbk936
