/*
 * Copies the shop server's two values between the window's settings and a ShopServerSetup.
 */
#include "ShopServer.h"

#include "Settings.h"

#include <algorithm>

using namespace Qt::StringLiterals;

ShopServerSetup ShopServerOf(const WindowSettings &s)
{
    ShopServerSetup setup;
    setup.server = s.shopServer.trimmed();
    setup.till = s.shopTill;
    return setup;
}

void SetShopServer(WindowSettings &s, const ShopServerSetup &setup)
{
    s.shopServer = setup.server;
    // A till of 1000 is stored as 999, and -1 as 0.
    s.shopTill = std::clamp(setup.till, int(ShopServerSetup::NoTill), ShopServerSetup::MaxTill);
}
