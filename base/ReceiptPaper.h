#pragma once

// Characters (code-page bytes) per line of 80 mm receipt paper: what a receipt printer is
// taken to print unless the settings file says otherwise (32 on 58 mm paper).
inline constexpr int DefaultPaperColumns = 48;
