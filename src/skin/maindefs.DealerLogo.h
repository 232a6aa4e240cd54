// The dealer's logo of the settings unit: "DealerLogo.png" of the user data folder, else of the install
// folder, else the skin's picture 133. Kept after its first use; main thread only.
#pragma once

namespace brv {

class TIEBitmap;

// The kept logo, loaded on first use (and after FreeDealerLogo). The caller does not free it. A logo file
// that cannot be read raises the image pack's error and keeps nothing, so the next call tries again.
// Without either file and without the skin's picture the result is nullptr.
TIEBitmap* GetDealerLogo();
// Forgets the kept logo, so that the next GetDealerLogo reads the files again.
void FreeDealerLogo();

}  // namespace brv
