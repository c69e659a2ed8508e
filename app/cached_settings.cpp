/*
 * Keeps a set of user settings in memory, loads them in one pass and writes them back in one
 * update. A newly constructed object carries the defaults, and Load starts from one, passing each
 * field's present value as the fallback for a missing key. Save uses the same sections and keys as
 * Load, so a new field has to be added to both. The two setters change only the memory copy and
 * tell the window hub; the change reaches the settings store when Save is called.
 */
#include "app/cached_settings.h"

#include "app/setup_manager.h"
#include "app/window_hub.h"
#include "resources/text_table.h"

namespace kestrel {
namespace {

// One default for each label, in label order. Should kLabelCount grow beyond seven, the entries
// without a value here would be zero.
constexpr uint32_t kDefaultLabelColours[kLabelCount] = {255, 32768, 16711680, 8388608, 65535, 128, 32896};
constexpr uint32_t kLabelBaseText = 548;  // "标签"

std::string LabelKey(int n) { return "Label" + std::to_string(n); }
std::string ColourKey(int n) { return "Color" + std::to_string(n); }

}  // namespace

TCachedSettings::TCachedSettings() {
  for (int n = 1; n <= kLabelCount; ++n) {
    // Labels count from 1 in keys and default names but from 0 in the array: label 3 is labels[2],
    // with the keys "Label3" and "Color3".
    labels[n - 1].name = std::string(LoadText(kLabelBaseText)) + std::to_string(n);
    labels[n - 1].colour.value = kDefaultLabelColours[n - 1];
  }
}

TCachedSettings TCachedSettings::Load(const TSetupManager& setup) {
  using namespace section;
  TCachedSettings c;
  c.wordwrap = setup.ReadFlag(kReceive, "Wordwrap", c.wordwrap);
  c.autoCheck = setup.ReadFlag(kReceive, "AutoCheck", c.autoCheck);
  c.autoCheckMinutes = static_cast<uint16_t>(setup.ReadNumber(kReceive, "AutoCheckMinutes", c.autoCheckMinutes));
  c.playSoundWhenNewMsg = setup.ReadFlag(kReceive, "PlaySoundWhenNewMsg", c.playSoundWhenNewMsg);
  c.soundOnNew = setup.ReadText(kReceive, "SoundOnNew", c.soundOnNew);
  c.showMailTitle = setup.ReadFlag(kReceive, "ShowMailTitle", c.showMailTitle);
  c.largeButton = setup.ReadFlag(kReceive, "LargeButton", c.largeButton);
  c.timeOut = static_cast<uint16_t>(setup.ReadNumber(kNetwork, "TimeOut", c.timeOut));
  c.compactAddress = setup.ReadFlag(kWindowPosition, "CompactAddress", c.compactAddress);
  c.labelRow = setup.ReadFlag(kMsgLabel, "LabelRow", c.labelRow);
  for (int n = 1; n <= kLabelCount; ++n) {
    TMsgLabelSetting& label = c.labels[n - 1];
    // Colours are unsigned in memory but pass through the settings as signed numbers. Save makes
    // the opposite cast, so the two have to change together.
    label.colour.value = static_cast<uint32_t>(
        setup.ReadNumber(kMsgLabel, ColourKey(n), static_cast<int32_t>(label.colour.value)));
    label.name = setup.ReadText(kMsgLabel, LabelKey(n), label.name);
  }
  return c;
}

void TCachedSettings::Save(TSetupManager& setup) const {
  using namespace section;
  setup.Update([this](TIniDocument& doc) {
    doc.WriteBool(kReceive, "Wordwrap", wordwrap);
    doc.WriteBool(kReceive, "AutoCheck", autoCheck);
    doc.WriteInteger(kReceive, "AutoCheckMinutes", autoCheckMinutes);
    doc.WriteBool(kReceive, "PlaySoundWhenNewMsg", playSoundWhenNewMsg);
    doc.WriteString(kReceive, "SoundOnNew", soundOnNew);
    doc.WriteBool(kReceive, "ShowMailTitle", showMailTitle);
    doc.WriteBool(kReceive, "LargeButton", largeButton);
    doc.WriteInteger(kNetwork, "TimeOut", timeOut);
    doc.WriteBool(kWindowPosition, "CompactAddress", compactAddress);
    doc.WriteBool(kMsgLabel, "LabelRow", labelRow);
    for (int n = 1; n <= kLabelCount; ++n) {
      doc.WriteString(kMsgLabel, LabelKey(n), labels[n - 1].name);
      doc.WriteInteger(kMsgLabel, ColourKey(n), static_cast<int32_t>(labels[n - 1].colour.value));
    }
  });
}

void TCachedSettings::SetWordwrap(bool flag, TWindowHub& hub) {
  // An unchanged value sends no notice. Otherwise the field is set first, so that a window reading
  // it while handling the notice sees the new value.
  if (wordwrap == flag) return;
  wordwrap = flag;
  hub.SettingChanged(flag ? notify::kWordwrapOn : notify::kWordwrapOff);
}

void TCachedSettings::SetShowMailTitle(bool flag, TWindowHub& hub) {
  if (showMailTitle == flag) return;
  showMailTitle = flag;
  hub.SettingChanged(flag ? notify::kMailTitleShown : notify::kMailTitleHidden);
}

}  // namespace kestrel
