#pragma once
// Attachments as files on this desktop: where an attachment opened from a viewer is
// written, its icon by type, whether the desktop would run it rather than show it, and
// opening it with the desktop's default program.

#include <QIcon>
#include <QString>

#include <string>

namespace kestrel {
class TMsgAttachList;
class TMsgDecode;
struct TMsgIdentify;
}  // namespace kestrel

namespace kestrel::ui {

// The file of attachment `index` of `message`, written once per run: the file the list
// records when it still exists, otherwise the attachment extracted now into a directory
// of its own inside this run's private temporary directory (readable by the owner only,
// removed with its files when the program ends) and recorded in the list.
QString ExtractedAttachment(TMsgAttachList& list, TMsgDecode& decoder,
                            const TMsgIdentify& message, size_t index);

// The icon of the desktop's theme for the attachment's type: by the extracted file when
// there is one, else by its name; a question mark when the theme has none.
QIcon AttachmentIcon(const QString& name, const QString& extractedFile);

// True when opening the file would run it rather than show it: a program, a script, a
// desktop entry, by its name or by its content.
bool IsRunnable(const QString& file);

// A path in `directory` for `fileName` that names no existing file: the name itself, or
// with " (2)", " (3)", ... before its extension.
QString UnusedPath(const QString& directory, const QString& fileName);

// The attachment's name as its file is named (DiskFileName), for the windows.
QString AttachmentFileName(const std::string& decodedName);

// This run's private directory (readable by the owner only), made on first use and
// removed with what it holds when the program ends; empty when it cannot be made.
const QString& PrivateDirectory();

// The path as the file functions of the core take it, and back.
std::string LocalPath(const QString& path);
QString QtPath(const std::string& path);

}  // namespace kestrel::ui
