#pragma once

#include <QByteArray>
#include <optional>

// How a text file becomes the payload of a file send, and its preview.
namespace FilePayload {

// The file read as lines: it ends at its first zero byte; CR LF, lone CR and lone
// LF all end a line, and every line, the last one too, is followed by CR LF.
QByteArray lines(const QByteArray &file);

// The hex form of the lines: digits paired from the start, spaces and line breaks
// skipped, a last digit without a partner dropped. nullopt: some other character.
std::optional<QByteArray> hexBytes(const QByteArray &lines);

// The preview text's bytes: the head of the file with its leading and trailing
// bytes of code 32 and below removed, then cut at a zero byte as a text box would.
QByteArray trimmedPreview(const QByteArray &head);

} // namespace FilePayload
