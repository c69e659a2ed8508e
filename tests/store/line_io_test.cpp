// Lines on streams, and the file and window streams they run on.

#include "store/line_io.h"

#include <gtest/gtest.h>

#include "settings/exception.h"
#include "tests/support/temp_dir.h"

namespace kestrel {
namespace {

// Runs CR LF lines through a memory stream, a buffered file and a window on part of a file,
// checking both the texts and the stream position. AllLines reads until Position reaches Size, not
// until an empty text, because an empty line also reads as "". So each ReadLine must move the
// position on, or the tests that use this helper would never end.
std::vector<std::string> AllLines(TStream& s, size_t maxLength = kMaxLineBytes) {
  std::vector<std::string> lines;
  while (s.Position() < s.Size()) lines.push_back(ReadLine(s, maxLength));
  return lines;
}

TEST(ReadLine, LinesThenEmptyAtTheEnd) {
  TMemoryStream s{std::string("abc\r\ndef")};
  EXPECT_EQ(ReadLine(s), "abc");
  EXPECT_EQ(s.Position(), 5);
  EXPECT_EQ(ReadLine(s), "def");
  EXPECT_EQ(ReadLine(s), "");
  EXPECT_EQ(s.Position(), s.Size());
  s.SetPosition(100);
  EXPECT_EQ(ReadLine(s), "");
  EXPECT_EQ(s.Position(), s.Size());
}

TEST(ReadLine, Table) {
  struct Row {
    const char* name;
    std::string input;
    size_t maxLength;
    std::vector<std::string> lines;
  };
  const std::string longLine(300, 'x');
  const std::string huge(kMaxLineBytes, 'y');
  // A maxLength below the bound drops the rest of the line: "abcdef" with 3 gives "abc" and the
  // next read starts at "gh". At kMaxLineBytes nothing is dropped, and the rest comes as the next
  // line. The length 9 given for the NUL row keeps the bytes behind the NUL in the input.
  const Row rows[] = {
      {"empty lines", "\r\n\r\na\r\n", kMaxLineBytes, {"", "", "a"}},
      {"a bare LF is no line end", "a\nb\r\n", kMaxLineBytes, {"a\nb"}},
      {"a CR alone stays", "a\rb\r\n", kMaxLineBytes, {"a\rb"}},
      {"longer than 255 bytes comes whole", longLine + "\r\nz", kMaxLineBytes, {longLine, "z"}},
      {"cut to maxLength, position past the line end", "abcdef\r\ngh\r\n", 3, {"abc", "gh"}},
      {"a NUL ends the text", std::string("ab\0cd\r\nef", 9), kMaxLineBytes, {"ab", "ef"}},
      {"exactly the bound is whole", huge + "\r\nq", kMaxLineBytes, {huge, "q"}},
      {"one more comes in pieces", huge + "yy\r\n", kMaxLineBytes, {huge, "yy"}},
      {"CR LF split over the bound", huge + "y\r\nq", kMaxLineBytes, {huge, "y", "q"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TMemoryStream s{row.input};
    EXPECT_EQ(AllLines(s, row.maxLength), row.lines);
  }
}

TEST(WriteLine, AddsCrLf) {
  TMemoryStream s;
  WriteLine(s, "one");
  WriteLine(s, "");
  EXPECT_EQ(s.Bytes(), "one\r\n\r\n");
}

TEST(FileStream, BufferedReadWriteAndLinesOverAFile) {
  test::TempDir dir;
  std::string path = dir.File("f");
  {
    TFileStream out(path, TFileStream::TMode::kCreate);
    for (int i = 0; i < 20000; ++i) WriteLine(out, "line " + std::to_string(i));
    out.Sync();
  }
  TFileStream in(path, TFileStream::TMode::kRead);
  std::vector<std::string> lines = AllLines(in);
  ASSERT_EQ(lines.size(), 20000u);
  EXPECT_EQ(lines[12345], "line 12345");
  EXPECT_THROW(in.Write("x"), EFileException);

  TFileStream edit(path, TFileStream::TMode::kReadWrite);
  edit.SetPosition(5);
  edit.Write("X");
  edit.SetPosition(0);
  EXPECT_EQ(ReadLine(edit), "line X");
  TFileStream tail(path, TFileStream::TMode::kAppend);
  EXPECT_EQ(tail.Position(), tail.Size());
  EXPECT_THROW(TFileStream(dir.File("missing"), TFileStream::TMode::kRead), EFileException);
}

TEST(WindowStream, ShowsOnlyItsRange) {
  test::TempDir dir;
  std::string path = dir.Write("f", "headHELLO\r\nWORLDtail");
  // Skips the 4 bytes of "head"; 12 is 5 + 2 + 5 for HELLO, CR LF and WORLD.
  TWindowStream w(std::make_unique<TFileStream>(path, TFileStream::TMode::kRead), 4, 12);
  EXPECT_EQ(w.Size(), 12);
  EXPECT_EQ(AllLines(w), (std::vector<std::string>{"HELLO", "WORLD"}));
  w.SetPosition(0);
  TMemoryStream copy;
  // Asking for 100 bytes must stop at the window's end and not run on into "tail".
  EXPECT_EQ(copy.CopyFrom(w, 100), 12);
  EXPECT_EQ(copy.Bytes(), "HELLO\r\nWORLD");
}

}  // namespace
}  // namespace kestrel
