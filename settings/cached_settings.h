#pragma once
// The settings the system manager holds from its creation to its destruction: read once
// when it is made, changed directly by the options dialog and the menu commands, written
// back when it is destroyed.

#include <array>
#include <cstdint>
#include <string>

#include "settings/setting_values.h"

namespace kestrel {

class TSetupManager;
class TWindowHub;

inline constexpr int kLabelCount = 7;

struct TMsgLabelSetting {
  std::string name;
  TColour colour;
  bool operator==(const TMsgLabelSetting&) const = default;
};

struct TCachedSettings {
  bool wordwrap = false;
  bool autoCheck = false;
  uint16_t autoCheckMinutes = 0;
  bool playSoundWhenNewMsg = false;
  std::string soundOnNew;
  bool showMailTitle = true;
  bool largeButton = true;
  uint16_t timeOut = 60;  // seconds
  bool compactAddress = true;
  bool labelRow = false;
  std::array<TMsgLabelSetting, kLabelCount> labels;  // label n at index n - 1

  TCachedSettings();  // the defaults
  bool operator==(const TCachedSettings&) const = default;
  static TCachedSettings Load(const TSetupManager& setup);
  // Writes the same keys back in the order they are read, as one file replacement.
  void Save(TSetupManager& setup) const;

  // Change the cached value and, only when it changes, announce it (SettingChanged 12/13,
  // respectively 14/15) through the hub.
  void SetWordwrap(bool flag, TWindowHub& hub);
  void SetShowMailTitle(bool flag, TWindowHub& hub);
};

}  // namespace kestrel
