#include "EscPosStatus.h"

namespace EscPosStatus {

bool IsAnswer(Answer kind, quint8 byte)
{
    switch (kind) {
    case Answer::RealTime:
        return (byte & 0x93) == 0x12;
    case Answer::PaperAfterJob:
        return (byte & 0x90) == 0;
    }
    return false;
}

std::optional<quint8> TakeAnswer(Answer kind, QByteArray &received)
{
    for (qsizetype i = 0; i < received.size(); ++i) {
        const auto byte = quint8(received.at(i));
        if (IsAnswer(kind, byte)) {
            received.remove(0, i + 1);
            return byte;
        }
    }
    return std::nullopt;
}

PrinterState ReadState(quint8 printer, quint8 offlineCause, quint8 paperSensor)
{
    PrinterState s;
    s.offline = printer & 0x08;
    s.coverOpen = offlineCause & 0x04;
    // Printing stopped for paper end (cause) or the roll sensor's end bits: either is enough,
    // as a receipt sent then would not come out.
    s.paperEnd = (offlineCause & 0x20) || (paperSensor & 0x60);
    s.paperNearEnd = paperSensor & 0x0C;
    s.error = offlineCause & 0x40;
    return s;
}

PaperAfterJob ReadPaperAfterJob(quint8 answer)
{
    return PaperAfterJob{(answer & 0x0C) != 0, (answer & 0x03) != 0};
}

} // namespace EscPosStatus
