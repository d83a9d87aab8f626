// The status reader on any bytes a printer may send: it takes only bytes of the awaited
// answer's pattern, in the order they came, never invents or reorders one, and leaves what
// follows the answer for the next read.

#include "FuzzSupport.h"

#include "receipt/EscPosStatus.h"

#include <QByteArray>

using namespace EscPosStatus;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const Answer kind = (data[0] & 1) ? Answer::PaperAfterJob : Answer::RealTime;
    const QByteArray sent(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));

    QByteArray received = sent;
    qsizetype consumed = 0;
    while (true) {
        const qsizetype before = received.size();
        const std::optional<quint8> answer = TakeAnswer(kind, received);
        if (!answer) {
            if (received.size() != before)
                Fail("no answer found, yet bytes were dropped");
            break;
        }
        const qsizetype taken = before - received.size();
        if (taken < 1)
            Fail("an answer was taken without consuming a byte");
        if (!IsAnswer(kind, *answer))
            Fail("an answer that does not match its pattern");
        // The answer is the last byte taken; every byte skipped before it is no answer.
        const qsizetype at = consumed + taken - 1;
        if (quint8(sent.at(at)) != *answer)
            Fail("the answer is not the byte the printer sent there");
        for (qsizetype i = consumed; i < at; ++i) {
            if (IsAnswer(kind, quint8(sent.at(i))))
                Fail("an earlier answer was skipped");
        }
        consumed += taken;
        if (received != sent.mid(consumed))
            Fail("the bytes after the answer were changed");
    }
    return 0;
}
