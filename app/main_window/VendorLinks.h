// The vendor's web site and support mailbox, used by the toolbar, the help menu, the tab
// "输出格式" and the About box.
#pragma once

inline constexpr const char* kVendorWebSite = "https://velnor.example.org/";
inline constexpr const char* kVendorMail = "support@velnor.example.org";
