#pragma once

#include <QString>
#include <QStringView>

#include <iterator>

// Where a record stands with its print job. A record is written before its job goes, so that
// no receipt that came out can be missing from the journal, even after a crash.
enum class RecordState {
    Sending,     // written, its job on the way; one still so at start-up is settled then
    Printed,     // the print system, or the printer itself, says it came out
    Unconfirmed, // sent, but nobody could say it came out: the cashier checks the paper
    Unprinted,   // its job never printed: the number stays used, the record is shown nowhere
};

// The words the journal, and the shop server's copy of it, keep for the states, in their order.
inline constexpr QStringView RecordStateWords[]
    = {u"sending", u"printed", u"unconfirmed", u"unprinted"};

inline QString RecordStateWord(RecordState state)
{
    return RecordStateWords[int(state)].toString();
}

// A word this program did not write reads as unconfirmed: shown, and checked by the cashier.
inline RecordState RecordStateOf(QStringView word)
{
    for (int i = 0; i < int(std::size(RecordStateWords)); ++i) {
        if (word == RecordStateWords[i])
            return RecordState(i);
    }
    return RecordState::Unconfirmed;
}
