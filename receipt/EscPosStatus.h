#pragma once

// What an ESC/POS receipt printer says about itself: the requests that ask it, and the reading
// of its one-byte answers. Bytes in, state out; the connection that sends and waits is elsewhere.

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

namespace EscPosStatus {

// Real-time requests: the printer answers at once, even while busy or offline.
inline constexpr QByteArrayView AskPrinter = "\x10\x04\x01";      // DLE EOT 1: online?
inline constexpr QByteArrayView AskOfflineCause = "\x10\x04\x02"; // DLE EOT 2: why offline
inline constexpr QByteArrayView AskPaperSensor = "\x10\x04\x04";  // DLE EOT 4: roll paper
// Answered only when everything sent before it has been processed, so its answer also says
// that the receipt before it is done.
inline constexpr QByteArrayView AskPaperAfterJob = "\x1d\x72\x01"; // GS r 1

// Which kind of answer is awaited; each has its own bit pattern, which tells an answer from
// other bytes a printer may send (XON/XOFF, status blocks it sends on its own).
enum class Answer {
    RealTime,      // to DLE EOT n: 0xx1xx10
    PaperAfterJob, // to GS r 1: bits 4 and 7 clear
};

bool IsAnswer(Answer kind, quint8 byte);

// Takes the first answer of `kind` out of what the printer sent so far. The bytes before it
// are no answer and are dropped with it; without an answer `received` is left as it is, to
// be read again when more bytes came.
std::optional<quint8> TakeAnswer(Answer kind, QByteArray &received);

// The printer's state from its answers to DLE EOT 1, 2 and 4.
struct PrinterState
{
    bool offline = false;
    bool coverOpen = false;
    bool paperEnd = false;
    bool paperNearEnd = false;
    bool error = false; // an error it cannot recover from by itself (cutter jam, head heat)

    // Whatever makes it print nothing: a receipt sent now would not come out.
    bool blocksPrinting() const { return offline || coverOpen || paperEnd || error; }
    bool operator==(const PrinterState &) const = default;
};

PrinterState ReadState(quint8 printer, quint8 offlineCause, quint8 paperSensor);

// The paper after a job, from the answer to GS r 1.
struct PaperAfterJob
{
    bool paperEnd = false;
    bool nearEnd = false;
    bool operator==(const PaperAfterJob &) const = default;
};

PaperAfterJob ReadPaperAfterJob(quint8 answer);

} // namespace EscPosStatus
