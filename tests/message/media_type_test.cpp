/*
 * Checks the media type that MimeTypeOf gives for a file's extension.
 */
#include "message/media_type.h"

#include <gtest/gtest.h>

namespace kestrel {
namespace {

// The four characters include the dot: ".html" is looked up as ".htm" and found, but ".jpeg"
// becomes ".jpe" and gets the general type. A dot in a directory name does not count.
TEST(MimeTypeOf, ExtensionCutToFourCharacters) {
  const struct {
    const char* file;
    const char* type;
  } cases[] = {
      {"photo.jpeg", "application/octet-stream"},
      {"photo.JPG", "image/jpeg"},
      {"page.html", "text/html"},
      {"sound.aiff", "audio/aiff"},
      {"a.au", "audio/basic"},
      {"a.snd", "audio/basic"},
      {"a.gif", "image/gif"},
      {"a.avi", "video/avi"},
      {"a.rtf", "text/rtf"},
      {"/dir.x/notes.txt", "text/plain"},
      {"/dir.txt/noext", "application/octet-stream"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.file);
    EXPECT_EQ(MimeTypeOf(row.file), row.type);
  }
}

}  // namespace
}  // namespace kestrel
