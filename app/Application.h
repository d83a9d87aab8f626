#pragma once

// Application-wide look: Fusion style everywhere, and the Windows Chinese fonts mapped to a
// Linux font with the same metrics (Chinese characters exactly two ASCII widths wide).
void SetUpApplication();
