#pragma once

// The maker's and the product's web pages, opened from the Help menu, the main window's logo and
// the About window.
inline constexpr char kMakerWebPage[] = "https://www.tessavorn.com/";
inline constexpr char kProductWebPage[] = "https://www.tessavorn.com/scrivelmoor/";
