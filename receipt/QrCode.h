#pragma once

#include <QImage>
#include <QString>

// The most bytes a QR code holds at error correction M (version 40, 8-bit data); text that is
// not ASCII holds two fewer, for the mark that says it is UTF-8.
inline constexpr int MaxQrCodeBytes = 2331;

// `text` as a QR code: its UTF-8 bytes as 8-bit data (marked UTF-8 by ECI 26 unless ASCII, so
// readers do not guess another encoding), error correction M (a code printed on a
// till's roll gets scuffed), the smallest version that holds them, one pixel per module, with a
// white quiet zone of 4 modules all round. Format_Mono, index 1 black. Drawn here rather than
// by the printer's own QR command, which cheap printers lack or get wrong. Throws XpError
// (translated) when the text is empty or too long for any version.
QImage QrCodeImage(const QString &text);
