#pragma once

#include "settings/FontString.h"

#include <QString>

// The message shown when printing finds no default printer.
inline constexpr QStringView NoDefaultPrinterMessage
    = u"There is no default printer currently selected";

// Prints `text` as one job on the default printer, in `font` at its point size, through the
// text channel (line feeds, carriage returns, page breaks, wrapping at the right edge). No
// dialog, no document title. Throws XpError before any job exists when there is no default
// printer or the job cannot be started; a job that was started is always closed.
void PrintText(const QString &text, const FontRecord &font);
