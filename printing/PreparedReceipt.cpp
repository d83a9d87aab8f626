#include "PreparedReceipt.h"

#include "base/Error.h"
#include "journal/JournalErrors.h"
#include "receipt/QrCode.h"
#include "receipt/RasterImage.h"
#include "receipt/Reprint.h"

#include <QCoreApplication>
#include <QFile>

namespace {

// The messages of preparing a print, translated in the context "Printing" with the print
// command's.
constexpr const char *LogoMessage
    = QT_TRANSLATE_NOOP("Printing", "The logo cannot be printed: %1 Nothing was printed.");
constexpr const char *CodeMessage
    = QT_TRANSLATE_NOOP("Printing", "The QR code cannot be printed: %1 Nothing was printed.");
constexpr const char *OpenPictureMessage
    = QT_TRANSLATE_NOOP("Printing", "the picture file %1 cannot be opened (%2).");
constexpr const char *MissingPictureMessage = QT_TRANSLATE_NOOP(
    "Printing", "A picture of receipt %1 is missing from the receipt journal %2.");

QString translated(const char *source)
{
    return QCoreApplication::translate("Printing", source);
}

// A picture file as the journal keeps it: at most as wide as the widest paper, which keeps a
// phone's photo of a collection code small and loses nothing any printer shows.
QImage pictureFromFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw XpError(translated(OpenPictureMessage).arg(path, file.errorString()));
    return FitToDots(ReadPicture(file, path), PaperDots80mm);
}

} // namespace

QString PreparedReceipt::text(int columns, qint64 number) const
{
    ReceiptInput numbered = input;
    if (numbered.number)
        numbered.number = number;
    return columns > 0 ? ComposeRollReceipt(numbered, columns) : ComposeReceipt(numbered);
}

PreparedReceipt PrepareReceipt(const ReceiptInput &input, const ReceiptContent &content,
                               int paperDots)
{
    PreparedReceipt prepared;
    prepared.input = input;
    CheckReceiptBoxes(input); // every box converted before any picture is read
    const auto keep = [&](PictureRole role, const QImage &image) {
        StoredPicture stored = StorePicture(image);
        prepared.pictures.insert(stored.hash, image);
        const PictureRef ref{role, stored.hash};
        prepared.stored.append(std::move(stored));
        return ref;
    };
    if (!content.logo.isEmpty()) {
        try {
            prepared.input.logo = keep(PictureRole::Logo, pictureFromFile(content.logo));
        } catch (const XpError &e) {
            throw XpError(translated(LogoMessage).arg(e.message()));
        }
    }
    if (content.hasCode()) {
        try {
            const QImage code = content.qrText.isEmpty() ? pictureFromFile(content.qrImage)
                                                         : QrCodeImage(content.qrText);
            // Refused here, a code too fine for the paper stops the print before any record.
            PrintedPicture(code, PictureRole::Code, paperDots);
            prepared.input.code = keep(PictureRole::Code, code);
        } catch (const XpError &e) {
            throw XpError(translated(CodeMessage).arg(e.message()));
        }
        prepared.input.codeCaption = content.qrCaption;
    }
    if (content.number)
        prepared.input.number = 0;
    prepared.input.bankCapitals = content.bankCapitals;
    return prepared;
}

ReceiptPictures StoredPictures(const Journal &journal, const QString &text, QStringList *missing)
{
    ReceiptPictures pictures;
    for (const PictureRef &ref : PicturesNamed(text)) {
        const std::optional<QByteArray> png = journal.picture(ref.hash);
        QImage image;
        if (png && image.loadFromData(*png, "PNG"))
            pictures.insert(ref.hash, image);
        else if (missing)
            missing->append(ref.hash);
    }
    return pictures;
}

PreparedReprint PrepareReprint(const Journal &journal, qint64 number, const QDateTime &at,
                               int paperDots)
{
    const std::optional<StoredReceipt> stored = journal.receipt(number);
    if (!stored || stored->record.state == RecordState::Unprinted)
        throw XpError(JournalErrors::NoSuchReceipt(journal.path(), number));
    PreparedReprint prepared;
    prepared.text = MarkReprint(stored->record.printedText, at);
    // A void receipt printed again says so, so that it never passes for a sale.
    if (journal.voidOf(number))
        prepared.text = InsertUnderMerchant(prepared.text, VoidMark.toString());
    QStringList missing;
    prepared.pictures = StoredPictures(journal, prepared.text, &missing);
    if (!missing.isEmpty())
        throw XpError(translated(MissingPictureMessage).arg(number).arg(journal.path()));
    // Refused here, a code too fine for today's paper stops the reprint before any record.
    for (const PictureRef &ref : PicturesNamed(prepared.text))
        PrintedPicture(prepared.pictures.value(ref.hash), ref.role, paperDots);
    return prepared;
}
