#pragma once
// Every key of the settings file with its type and default, in one place, so that no
// reader repeats a default of its own. Sections and keys compare ignoring case.

#include <cstdint>
#include <string_view>

namespace kestrel {

// Section names of the settings file.
namespace section {
inline constexpr std::string_view kSystem = "System";
inline constexpr std::string_view kConnection = "Connection";
inline constexpr std::string_view kSend = "Send";
inline constexpr std::string_view kReceive = "Receive";
inline constexpr std::string_view kNetwork = "Network";
inline constexpr std::string_view kFont = "Font";
inline constexpr std::string_view kSignature = "Signature";
inline constexpr std::string_view kWindowPosition = "Window Position";
inline constexpr std::string_view kMsgLabel = "MsgLabel";
inline constexpr std::string_view kURL = "URL";
inline constexpr std::string_view kOtherConnections = "OtherConnections";
}  // namespace section

struct TTextKey {
  std::string_view section, key, defaultValue;
};
struct TNumberKey {
  std::string_view section, key;
  int32_t defaultValue;
};
struct TFlagKey {
  std::string_view section, key;
  bool defaultValue;
};

namespace setting {
using namespace section;
// System: written by the first run.
inline constexpr TFlagKey kInitialized{kSystem, "Initialized", false};
inline constexpr TTextKey kMailRoot{kSystem, "mailroot", ""};
inline constexpr TTextKey kInbox{kSystem, "inbox", ""};
inline constexpr TTextKey kOutbox{kSystem, "outbox", ""};
inline constexpr TTextKey kTrashbox{kSystem, "trashbox", ""};
inline constexpr TTextKey kAddressbox{kSystem, "addressbox", ""};
// Connection: the user and the default account.
inline constexpr TTextKey kName{kConnection, "name", ""};
inline constexpr TTextKey kOrganization{kConnection, "Organization", ""};
inline constexpr TTextKey kMailAddress{kConnection, "MailAddress", ""};
inline constexpr TTextKey kSMTPHost{kConnection, "SMTPHost", ""};
inline constexpr TTextKey kPOP3Host{kConnection, "POP3Host", ""};
inline constexpr TTextKey kPOP3Account{kConnection, "POP3Account", ""};
inline constexpr TTextKey kPOP3Password{kConnection, "POP3Password", ""};  // scrambled, or empty
// The SMTP login: the account (empty: the POP3 account), its password (kept like the POP3
// password) and whether to log in at all when the server offers AUTH.
inline constexpr TTextKey kSMTPAccount{kConnection, "SMTPAccount", ""};
inline constexpr TTextKey kSMTPPassword{kConnection, "SMTPPassword", ""};
inline constexpr TFlagKey kSMTPAuth{kConnection, "SMTPAuth", true};
// Send.
inline constexpr TFlagKey kUseMIME{kSend, "UseMIME", true};
// The options dialog shows an absent key as off; the encoder treats it as on.
inline constexpr TFlagKey kAutoTextEncode{kSend, "AutoTextEncode", true};
inline constexpr TFlagKey kAutoTextEncodeInDialog{kSend, "AutoTextEncode", false};
// Read and written back by the options dialog; outgoing 8-bit headers are always encoded.
inline constexpr TFlagKey kSubject8bit{kSend, "Subject8bit", true};
inline constexpr TTextKey kCharSet{kSend, "CharSet", "us-ascii"};
// The set of outgoing 8-bit text, headers and attachment names: "System" (GB2312, or
// GB18030 when a character lies outside it) or "UTF-8".
inline constexpr TTextKey kOutgoingCharSet{kSend, "OutgoingCharSet", "System"};
inline constexpr TFlagKey kOriginalReply{kSend, "OriginalReply", true};
// Receive (most of them cached by the system manager).
inline constexpr TFlagKey kWordwrap{kReceive, "Wordwrap", false};
inline constexpr TFlagKey kAutoCheck{kReceive, "AutoCheck", false};
inline constexpr TNumberKey kAutoCheckMinutes{kReceive, "AutoCheckMinutes", 0};
inline constexpr TFlagKey kPlaySoundWhenNewMsg{kReceive, "PlaySoundWhenNewMsg", false};
inline constexpr TTextKey kSoundOnNew{kReceive, "SoundOnNew", ""};
inline constexpr TFlagKey kLeaveInServer{kReceive, "LeaveInServer", false};
inline constexpr TFlagKey kShowMailTitle{kReceive, "ShowMailTitle", true};
inline constexpr TFlagKey kLargeButton{kReceive, "LargeButton", true};
// Seconds a message stays in the preview before it counts as read; 0 never (the preview
// alone then changes nothing, as a viewer marks it read).
inline constexpr TNumberKey kPreviewMarksRead{kReceive, "PreviewMarksRead", 0};
// Network.
inline constexpr TNumberKey kTimeOut{kNetwork, "TimeOut", 60};
// Font.
inline constexpr TTextKey kMessageFont{kFont, "Message", "Courier,10"};
inline constexpr TTextKey kMailListFont{kFont, "MailList", "Courier New,9"};
inline constexpr TTextKey kPrintFont{kFont, "Print", "System,10"};
// Signature: 0 none, 1 the file "sig" of the mail directory, 2 an external file.
inline constexpr TNumberKey kSigType{kSignature, "SigType", 0};
inline constexpr TTextKey kExternalFile{kSignature, "ExternalFile", ""};
// Window Position.
inline constexpr TFlagKey kCompactAddress{kWindowPosition, "CompactAddress", true};
inline constexpr TTextKey kMainPlace{kWindowPosition, "Main", ""};  // absent until written
inline constexpr TTextKey kListWinPlace{kWindowPosition, "ListWin", ""};
inline constexpr TTextKey kListHead{kWindowPosition, "ListHead", "40,40,150,150,80"};
// The mailbox window's pane sizes: outline width, list width, upper pane height, preview
// height; and its sort key and direction (1 ascending).
inline constexpr TTextKey kListPanes{kWindowPosition, "ListPanes", ""};
inline constexpr TTextKey kListSort{kWindowPosition, "ListSort", "0,1"};
// MsgLabel; Label<n> and Color<n> (n = 1..7) are in cached_settings.
inline constexpr TFlagKey kLabelRow{kMsgLabel, "LabelRow", false};
}  // namespace setting

}  // namespace kestrel
