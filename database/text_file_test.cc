#include "database/text_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/test_program.h"

namespace quipster {
namespace {

using testing::ScratchDirectory;

std::vector<std::string> ReadAll(const std::string& bytes) {
  ScratchDirectory scratch;
  scratch.WriteFile("t.txt", bytes);
  FileSystem files(scratch.path().string());
  TextReader reader(files.Open("t.txt", OpenMode::kRead));
  std::vector<std::string> lines;
  std::string line;
  while (reader.ReadLine(line)) lines.push_back(line);
  return lines;
}

struct TextCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> lines;
};

TEST(TextReaderTest, LineEndsAndTheEndOfTheText) {
  const std::string chunk_edge(65535, 'a');  // the CR is the last byte of the first read
  const std::string long_line(200000, 'b');
  const TextCase cases[] = {
      {"empty file", "", {}},
      {"CR LF lines", "one\r\ntwo\r\n", {"one", "two"}},
      {"no line end at the end", "one\r\ntwo", {"one", "two"}},
      {"CR alone ends a line", "one\rtwo\r", {"one", "two"}},
      {"LF alone is a character", "one\ntwo\r\n", {"one\ntwo"}},
      {"LF only text is one line", "a\nb\nc\n", {"a\nb\nc\n"}},
      {"an empty line", "\r\n", {""}},
      {"two CRs give an empty line between", "a\r\r\nb", {"a", "", "b"}},
      {"code 26 ends the text", "one\r\ntw\x1Ao\r\nthree\r\n", {"one", "tw"}},
      {"code 26 first",
       "\x1A"
       "after\r\n",
       {}},
      {"bytes untranslated", std::string("\0\xFF\x80x\r\n", 5), {std::string("\0\xFF\x80x", 4)}},
      {"CR LF split over two reads", chunk_edge + "\r\nnext\r\n", {chunk_edge, "next"}},
      {"a line longer than any buffer", long_line + "\r\nz", {long_line, "z"}},
  };
  for (const TextCase& c : cases) {
    EXPECT_EQ(ReadAll(c.bytes), c.lines) << c.name;
  }
}

// Lines of every length up to beyond a block of the search, with both line ends, over several
// refills of the buffer: the views give the same lines as a plain split, and the promised bytes
// after each view can be read (the sanitizer build would catch a read past the buffer).
TEST(TextReaderTest, ViewsGiveEveryLineAcrossBlocksAndRefills) {
  std::string text;
  std::vector<std::string> expected;
  for (int i = 0; text.size() < 400000; ++i) {
    std::string line(static_cast<size_t>(i % 157), static_cast<char>('a' + i % 26));
    expected.push_back(line);
    text += line + (i % 3 == 0 ? "\r" : "\r\n");
  }
  expected.push_back("last");
  text += "last";
  ScratchDirectory scratch;
  scratch.WriteFile("t.txt", text);
  FileSystem files(scratch.path().string());
  TextReader reader(files.Open("t.txt", OpenMode::kRead));
  std::vector<std::string> lines;
  std::string_view view;
  unsigned after = 0;
  while (reader.ReadLineView(view)) {
    lines.emplace_back(view);
    for (size_t i = 0; i < TextReader::kViewSlack; ++i)
      after += static_cast<unsigned char>(view.data()[view.size() + i]);
  }
  static_cast<void>(after);
  EXPECT_EQ(lines, expected);
}

TEST(TextReaderTest, RewindStartsAgainAfterTheEndOfTheText) {
  ScratchDirectory scratch;
  scratch.WriteFile("t.txt",
                    "one\r\ntwo\x1A"
                    "after");
  FileSystem files(scratch.path().string());
  TextReader reader(files.Open("t.txt", OpenMode::kRead));
  std::string line;
  for (int pass = 0; pass < 2; ++pass) {
    std::vector<std::string> lines;
    while (reader.ReadLine(line)) lines.push_back(line);
    EXPECT_EQ(lines, (std::vector<std::string>{"one", "two"})) << "pass " << pass;
    reader.Rewind();
  }
}

TEST(TextWriterTest, EndsEveryLineWithCrLf) {
  ScratchDirectory scratch;
  FileSystem files(scratch.path().string());
  auto file = files.Open("w.txt", OpenMode::kCreate);
  TextWriter writer(*file);
  writer.WriteLine("a");
  writer.WriteLine("");
  writer.WriteLine(std::string("\0", 1));
  file->Close();
  EXPECT_EQ(scratch.ReadFile("w.txt"), std::string("a\r\n\r\n\0\r\n", 8));
}

}  // namespace
}  // namespace quipster
