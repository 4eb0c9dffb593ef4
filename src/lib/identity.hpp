// The application's identity and its one window, fixed at build time.
#pragma once

#include <string_view>

namespace quelmora {

// Build-time constants; kIdentity.version is the text the app_version command returns.
struct Identity {
  std::string_view product_name;
  std::string_view version;
  std::string_view identifier;
  std::string_view package_name;
  std::string_view package_description;
  std::string_view executable_icon;
};

inline constexpr Identity kIdentity{
    .product_name = "Quelmora",
    .version = "0.53.0",
    .identifier = "com.quelmora.desktop",
    .package_name = "quelmora-desktop",
    .package_description = "Quelmora — POS retail con IA para pymes chilenas",
    .executable_icon = "icons/icon.ico",
};

// One byte per channel, 0 to 255, with no alpha, as the window background is opaque.
struct Rgb {
  unsigned char red;
  unsigned char green;
  unsigned char blue;
};

// Every field is set explicitly in kMainWindow, so none relies on a default.
struct WindowSettings {
  std::string_view label;
  std::string_view title;
  int width;
  int height;
  int min_width;
  int min_height;
  Rgb background;  // opaque
  bool centred;
  bool resizable;
  bool maximisable;
  bool minimisable;
  bool closable;
  bool decorated;
  bool visible;
  bool focused;
  bool full_screen;
  bool maximised;
  bool transparent;
  bool always_on_top;
  bool always_on_bottom;
  bool in_taskbar;
};

// The label "main" is the window named by kDefaultCapability, and the 1366 by 820 default size
// sits above the 1024 by 640 minimum.
inline constexpr WindowSettings kMainWindow{
    .label = "main",
    .title = "Quelmora",
    .width = 1366,
    .height = 820,
    .min_width = 1024,
    .min_height = 640,
    .background = {0xFA, 0xFA, 0xF8},
    .centred = true,
    .resizable = true,
    .maximisable = true,
    .minimisable = true,
    .closable = true,
    .decorated = true,
    .visible = true,
    .focused = true,
    .full_screen = false,
    .maximised = false,
    .transparent = false,
    .always_on_top = false,
    .always_on_bottom = false,
    .in_taskbar = true,
};

}  // namespace quelmora
