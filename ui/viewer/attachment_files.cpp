/*
 * Gives attachments a place as files on the desktop, together with their icons and names.
 * ExtractedAttachment asks the list first; failing that, it makes a new directory below
 * PrivateDirectory, lets the decoder write the file there and then records its path. The remaining
 * functions judge a file's type or work out a name and do not write files. Paths are exchanged
 * with the core as bytes, through LocalPath and QtPath.
 */
#include "ui/viewer/attachment_files.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QStyle>
#include <QTemporaryDir>

#include <array>
#include <memory>

#include "message/attach_file_name.h"
#include "message/msg_decode.h"
#include "settings/exception.h"
#include "store/msg_attach_list.h"
#include "settings/msg_identify.h"

namespace kestrel::ui {
namespace {

// Types whose default program on a desktop is the file itself, or an interpreter.
constexpr std::array<const char*, 22> kRunnableTypes = {
    "application/x-executable",       "application/x-pie-executable",
    "application/x-sharedlib",        "application/x-shellscript",
    "application/x-desktop",          "application/x-ms-dos-executable",
    "application/x-msdownload",       "application/x-msi",
    "application/x-ms-shortcut",      "application/vnd.microsoft.portable-executable",
    "application/x-perl",             "text/x-python",
    "text/x-python3",                 "application/x-ruby",
    "application/java-archive",       "application/x-java-jnlp-file",
    "application/x-appimage",         "application/x-csh",
    "application/x-bat",              "application/vnd.flatpak.ref",
    "application/x-flatpak",          "application/x-deb",
};

bool RunnableType(const QMimeType& type) {
  for (const char* name : kRunnableTypes) {
    // inherits() is true for the type itself and for its descendants, so a type derived from a
    // listed one counts as well.
    if (type.inherits(QString::fromLatin1(name))) return true;
  }
  return false;
}

}  // namespace

// This run's private directory, made on first use and removed, with what it holds, when
// the program ends.
const QString& PrivateDirectory() {
  static const std::unique_ptr<QTemporaryDir> directory = [] {
    auto made = std::make_unique<QTemporaryDir>(QDir::tempPath() +
                                                QStringLiteral("/kestrel-XXXXXX"));
    QFile::setPermissions(made->path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                            QFileDevice::ExeOwner);
    return made;
  }();
  // A failure is remembered too: the path stays empty for the whole run and creation is not tried
  // again.
  static const QString path = directory->isValid() ? directory->path() : QString();
  return path;
}

QString AttachmentFileName(const std::string& decodedName) {
  return QString::fromStdString(DiskFileName(decodedName));
}

// The bytes are in the file system's encoding, not in the system character set that FromQt
// produces, so the two must not be mixed.
std::string LocalPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

QString QtPath(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }

QString ExtractedAttachment(TMsgAttachList& list, TMsgDecode& decoder,
                            const TMsgIdentify& message, size_t index) {
  const auto position = static_cast<uint16_t>(index);
  const std::string known = list.Find(message.mailboxName, message.number, position);
  // A recorded file that has since been deleted does not count, and the attachment is written
  // again.
  if (!known.empty() && QFileInfo::exists(QtPath(known))) return QtPath(known);
  const QString root = PrivateDirectory();
  const QString pattern = root + QStringLiteral("/XXXXXX");
  // With an empty root the pattern would be "/XXXXXX", a directory at the top of the file system,
  // so this is tested before the pattern is used.
  if (root.isEmpty()) throw EFileException(EFileException::kCreate, LocalPath(QDir::tempPath()));
  // A directory per extraction, so that two attachments of one name never meet.
  QTemporaryDir own(pattern);
  if (!own.isValid()) throw EFileException(EFileException::kCreate, LocalPath(pattern));
  // The directory must outlive this function; it goes when PrivateDirectory is removed with its
  // contents.
  own.setAutoRemove(false);
  const QString file =
      own.path() + QLatin1Char('/') + AttachmentFileName(decoder.Attachments()[index].Name);
  decoder.SaveAttachFile(index, LocalPath(file));
  // Recorded after the write, so an exception from SaveAttachFile leaves no entry for a file that
  // was not finished.
  list.Add(message.mailboxName, message.number, position, LocalPath(file));
  return file;
}

QIcon AttachmentIcon(const QString& name, const QString& extractedFile) {
  // Without a desktop that names its theme (a bare window manager), the icons of types
  // come from the theme that every Debian desktop has.
  static const bool themed = [] {
    const QString fallback = QIcon::fallbackThemeName();
    if (fallback.isEmpty() || fallback == QStringLiteral("hicolor"))
      QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
    return true;
  }();
  (void)themed;
  QMimeDatabase types;
  // Without a file there is no content to look at, so the type comes from the extension alone.
  const QMimeType type = extractedFile.isEmpty()
                             ? types.mimeTypeForFile(name, QMimeDatabase::MatchExtension)
                             : types.mimeTypeForFile(extractedFile);
  const QIcon fallback = QApplication::style()->standardIcon(QStyle::SP_MessageBoxQuestion);
  // The theme is asked for the type's own icon, then for the generic one, and the question mark
  // comes last.
  return QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName(), fallback));
}

bool IsRunnable(const QString& file) {
  QMimeDatabase types;
  // Name and content are tested separately, since one lookup gives only one type: a file photo.jpg
  // that begins with "#!/bin/sh" is an image by its name and a shell script by its content.
  return RunnableType(types.mimeTypeForFile(file, QMimeDatabase::MatchExtension)) ||
         RunnableType(types.mimeTypeForFile(file, QMimeDatabase::MatchContent));
}

QString UnusedPath(const QString& directory, const QString& fileName) {
  const QDir target(directory);
  QString path = target.filePath(fileName);
  const QFileInfo info(fileName);
  // The number goes before the last extension: report.tar.gz becomes "report.tar (2).gz". A name
  // such as .profile has an empty base name, so it is taken whole and becomes ".profile (2)".
  const QString stem = info.completeBaseName().isEmpty() ? fileName : info.completeBaseName();
  const QString suffix = info.completeBaseName().isEmpty() || info.suffix().isEmpty()
                             ? QString()
                             : QLatin1Char('.') + info.suffix();
  // The file is not created here, so a caller has to write it before asking for the same name
  // again.
  for (int n = 2; QFileInfo::exists(path); ++n)
    path = target.filePath(stem + QStringLiteral(" (%1)").arg(n) + suffix);
  return path;
}

}  // namespace kestrel::ui
