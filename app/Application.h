#pragma once

class QLocale;

// Application-wide look: Fusion style everywhere, and the Windows Chinese fonts mapped to a
// Linux font with the same metrics (Chinese characters exactly two ASCII widths wide); and the
// translations for the user's locale.
void SetUpApplication();

// Installs the program's and Qt's own translations for `locale`, in place of any installed
// before: Chinese under a Chinese locale; none (the source texts) where there are none, as
// under C or English.
void LoadTranslations(const QLocale &locale);
