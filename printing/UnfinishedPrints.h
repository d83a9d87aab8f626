#pragma once

// Start-up recovery: the records a previous run left sending (it stopped, or was stopped,
// between writing a record and settling it) are settled by what became of their jobs.

#include <QString>

#include <functional>

class Journal;

// Settles every record the journal holds as sending. A CUPS job is looked up by its title
// (completed: printed; never created, cancelled or aborted before it printed anything:
// unprinted; waiting: cancelled, and unprinted; being printed: unconfirmed); a receipt sent to
// a receipt printer directly is unconfirmed, since the printer cannot be asked later. The
// cashier is told once of the unconfirmed ones. A record whose scheduler does not answer now
// stays sending for the next start. Throws XpError when the journal cannot be written.
void SettleUnfinished(Journal &journal, const std::function<void(const QString &text)> &tell);
