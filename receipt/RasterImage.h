#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

class QIODevice;

// Pictures on a thermal receipt printer (a shop's logo, a payment code): fitted to the paper's
// dots, reduced to black and white, and sent as ESC/POS raster bit images. The steps are
// separate so a caller that already has a 1-bit picture at the right size (a QR code drawn
// dot for dot) can skip straight to EncodeRaster.

// Printable dots across the paper at 203 dpi.
inline constexpr int PaperDots58mm = 384;
inline constexpr int PaperDots80mm = 576;

// The largest picture ReadPicture takes: a 48-megapixel phone photo of a payment code fits,
// and decoding it stays under 200 MB. Anything larger is refused before it is decoded.
inline constexpr qint64 MaxPicturePixels = 50'000'000;

// The picture in `device` (PNG, JPEG, BMP, GIF, whatever Qt's image plugins read), turned
// upright by its orientation tag as a phone's photo needs. Throws XpError with the text the
// user is shown, naming `name` (the file's path), when the device holds no picture that can be
// read, or one of more than maxPixels pixels.
QImage ReadPicture(QIODevice &device, const QString &name, qint64 maxPixels = MaxPicturePixels);

// Rows per GS v 0 command. A printer takes a whole command into its receive buffer before
// printing it, and cheap models have small buffers: 128 rows are 9 KB on 80 mm paper (6 KB on
// 58 mm), a quarter of the bands public encoders send (512 rows; blocks of about 32 KB), yet
// few enough commands that a logo prints without visible pauses between bands.
inline constexpr int RasterBandRows = 128;

// The image at most `maxDots` wide, its aspect ratio kept (rows rounded, at least one), with
// transparent and half-transparent pixels laid on white paper: format RGB32, no alpha.
// A wider image is scaled down smoothly. A narrower one keeps its size, since enlarging a
// small picture only blurs it; with `scaleUp` it is enlarged by the largest whole factor that
// fits, dot for dot with no smoothing, so a small QR code becomes a larger one with its
// modules still sharp. A null image or maxDots < 1 gives a null image.
QImage FitToDots(const QImage &image, int maxDots, bool scaleUp = false);

// The image in black and white for the printer: format Mono, colour index 1 black and 0 white
// (the bits as GS v 0 wants them). Each pixel's luminance (transparent taken as white) is
// diffused by Floyd-Steinberg, in serpentine rows so no diagonal drift builds up. Luminance
// within 16 of black or white is taken as black or white before the diffusion: a photo of a
// payment code keeps a clean background and solid modules instead of scattered dots, and an
// image that is already black and white comes out exactly as it went in.
QImage Dither(const QImage &image);

struct RasterOptions
{
    // Dots across the paper to centre the image on by white padding on the left (PaperDots58mm
    // or PaperDots80mm); 0, or a value not wider than the image, leaves it at the left edge.
    // Padding rather than ESC a 1: it needs no justification state and prints the same on
    // printers whose firmware does not apply ESC a to raster images.
    int centreOnDots = 0;
    // Rows per command, at most; clamped to 1..65535.
    int bandRows = RasterBandRows;
};

// The image as ESC/POS raster bit images: for every band of rows, GS v 0 0 xL xH yL yH and the
// rows, ceil(width / 8) bytes each (x = bytes per row, y = rows of the band, both low byte
// first), dots from the most significant bit, 1 black, the bits after the last dot white.
// A Mono or MonoLSB image is read through its colour table; any other image is cut at
// mid-grey (transparent as white): pass it through Dither first for photos. A null image gives
// no bytes. Rows wider than 65535 bytes (no paper is) are cut there so the header stays true.
QByteArray EncodeRaster(const QImage &image, const RasterOptions &options = {});
// The same appended to `out`, which a receipt's bytes are gathered in without a copy.
void AppendRaster(QByteArray &out, const QImage &image, const RasterOptions &options = {});
