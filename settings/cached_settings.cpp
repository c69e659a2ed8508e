/*
 * Moves the settings between the setup manager and a plain struct of cached values. Load starts
 * from the constructor's defaults and overwrites them with what the setup manager returns; Save
 * writes the fields back inside a single Update call. In between, the two setters change a field
 * and tell the window hub. Load and Save name the same keys, so a new stored field needs a line in
 * both.
 */
#include "settings/cached_settings.h"

#include "settings/setup_manager.h"
#include "settings/window_hub.h"
#include "resources/text_ids.h"
#include "resources/text_table.h"

namespace kestrel {
namespace {

// The entry at index n - 1 belongs to label n, so label 3 starts with 16711680.
constexpr uint32_t kDefaultLabelColours[kLabelCount] = {255,   32768, 16711680, 8388608,
                                                        65535, 128,   32896};

std::string LabelKey(int n) { return "Label" + std::to_string(n); }
std::string ColourKey(int n) { return "Color" + std::to_string(n); }

}  // namespace

TCachedSettings::TCachedSettings() {
  for (int n = 1; n <= kLabelCount; ++n) {
    labels[n - 1].name = std::string(LoadText(text::kOptionsPageLabels)) + std::to_string(n);
    labels[n - 1].colour.value = kDefaultLabelColours[n - 1];
  }
}

TCachedSettings TCachedSettings::Load(const TSetupManager& setup) {
  using namespace setting;
  TCachedSettings c;
  c.wordwrap = setup.Read(kWordwrap);
  c.autoCheck = setup.Read(kAutoCheck);
  c.autoCheckMinutes = static_cast<uint16_t>(setup.Read(kAutoCheckMinutes));
  c.playSoundWhenNewMsg = setup.Read(kPlaySoundWhenNewMsg);
  c.soundOnNew = setup.Read(kSoundOnNew);
  c.showMailTitle = setup.Read(kShowMailTitle);
  c.largeButton = setup.Read(kLargeButton);
  c.timeOut = static_cast<uint16_t>(setup.Read(kTimeOut));
  c.compactAddress = setup.Read(kCompactAddress);
  c.labelRow = setup.Read(kLabelRow);
  for (int n = 1; n <= kLabelCount; ++n) {
    TMsgLabelSetting& label = c.labels[n - 1];
    // The label still holds its constructor default here, which serves as the fallback. The casts
    // carry the 32 bits through a signed number: a colour of 2^31 or more travels as a negative
    // number and regains the same bits.
    label.colour.value = static_cast<uint32_t>(
        setup.ReadNumber(kMsgLabel, ColourKey(n), static_cast<int32_t>(label.colour.value)));
    label.name = setup.ReadText(kMsgLabel, LabelKey(n), label.name);
  }
  return c;
}

void TCachedSettings::Save(TSetupManager& setup) const {
  using namespace setting;
  setup.Update([this](TIniDocument& doc) {
    const auto flag = [&doc](const TFlagKey& k, bool v) { doc.WriteBool(k.section, k.key, v); };
    const auto number = [&doc](const TNumberKey& k, int32_t v) {
      doc.WriteInteger(k.section, k.key, v);
    };
    flag(kWordwrap, wordwrap);
    flag(kAutoCheck, autoCheck);
    number(kAutoCheckMinutes, autoCheckMinutes);
    flag(kPlaySoundWhenNewMsg, playSoundWhenNewMsg);
    doc.WriteString(kSoundOnNew.section, kSoundOnNew.key, soundOnNew);
    flag(kShowMailTitle, showMailTitle);
    flag(kLargeButton, largeButton);
    number(kTimeOut, timeOut);
    flag(kCompactAddress, compactAddress);
    flag(kLabelRow, labelRow);
    for (int n = 1; n <= kLabelCount; ++n) {
      doc.WriteString(kMsgLabel, LabelKey(n), labels[n - 1].name);
      doc.WriteInteger(kMsgLabel, ColourKey(n), static_cast<int32_t>(labels[n - 1].colour.value));
    }
  });
}

void TCachedSettings::SetWordwrap(bool flag, TWindowHub& hub) {
  if (wordwrap == flag) return;
  // Stored before the announcement, so that a receiver reading the field while it handles the
  // change finds the new value.
  wordwrap = flag;
  hub.SettingChanged(flag ? TSettingChange::kWordwrapOn : TSettingChange::kWordwrapOff);
}

void TCachedSettings::SetShowMailTitle(bool flag, TWindowHub& hub) {
  if (showMailTitle == flag) return;
  showMailTitle = flag;
  hub.SettingChanged(flag ? TSettingChange::kMailTitleShown : TSettingChange::kMailTitleHidden);
}

}  // namespace kestrel
