#include "QrCode.h"

#include "base/Error.h"

#include <QCoreApplication>

#include <qrencode.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <new>

namespace {

constexpr int QuietZone = 4; // modules of white around the code, as scanners need
// The ECI of UTF-8. Without it a reader takes 8-bit data for ISO-8859-1 or guesses (zbar reads
// Chinese UTF-8 as Shift JIS); ASCII reads the same either way, so it goes without.
constexpr unsigned int Utf8Eci = 26;

struct QrCodeFree
{
    void operator()(QRcode *code) const { QRcode_free(code); }
};
struct QrInputFree
{
    void operator()(QRinput *input) const { QRinput_free(input); }
};

bool isAscii(const QByteArray &data)
{
    return std::all_of(data.begin(), data.end(), [](char c) { return uchar(c) < 0x80; });
}

// The messages this file shows, translated in the context "QrCode".
constexpr const char *EmptyText = QT_TRANSLATE_NOOP("QrCode", "The text for the QR code is empty.");
constexpr const char *TooLongText
    = QT_TRANSLATE_NOOP("QrCode", "The text for the QR code is too long (%1 bytes).");

QString translated(const char *source)
{
    return QCoreApplication::translate("QrCode", source);
}

} // namespace

QImage QrCodeImage(const QString &text)
{
    const QByteArray data = text.toUtf8();
    if (data.isEmpty())
        throw XpError(translated(EmptyText));
    // Checked here too: libqrencode says only ERANGE, and takes its size as an int.
    const auto tooLong = [&] { return XpError(translated(TooLongText).arg(data.size())); };
    if (data.size() > MaxQrCodeBytes)
        throw tooLong();
    // Version 0: the smallest that holds the data.
    const std::unique_ptr<QRinput, QrInputFree> input(QRinput_new2(0, QR_ECLEVEL_M));
    if (!input)
        throw std::bad_alloc();
    if (!isAscii(data) && QRinput_appendECIheader(input.get(), Utf8Eci) != 0)
        throw std::bad_alloc();
    if (QRinput_append(input.get(), QR_MODE_8, int(data.size()),
                       reinterpret_cast<const unsigned char *>(data.data()))
        != 0)
        throw std::bad_alloc(); // 8-bit data is never invalid
    const std::unique_ptr<QRcode, QrCodeFree> code(QRcode_encodeInput(input.get()));
    if (!code) {
        if (errno == ERANGE)
            throw tooLong();
        throw std::bad_alloc();
    }

    const int modules = code->width;
    const int side = modules + 2 * QuietZone;
    QImage image(side, side, QImage::Format_Mono);
    if (image.isNull())
        throw tooLong();
    image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    image.fill(0);
    for (int y = 0; y < modules; ++y) {
        const unsigned char *row = code->data + qsizetype(y) * modules;
        for (int x = 0; x < modules; ++x) {
            if (row[x] & 1) // bit 0 of each module: black
                image.setPixel(QuietZone + x, QuietZone + y, 1);
        }
    }
    return image;
}
