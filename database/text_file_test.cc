#include "database/text_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/test_program.h"

namespace quipster {
namespace {

using testing::ScratchDirectory;

std::vector<std::string> ReadAll(const std::string& bytes) {
  ScratchDirectory scratch;
  scratch.WriteFile("t.txt", bytes);
  FileSystem files(HostPath(scratch.path().string()));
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
  const std::string piece(TextReader::kPieceMax, 'c');  // fills the reader's buffer
  const TextCase cases[] = {
      {"empty file", "", {}},
      {"CR LF lines", "one\r\ntwo\r\n", {"one", "two"}},
      {"no line end at the end", "one\r\ntwo", {"one", "two"}},
      {"CR alone ends a line", "one\rtwo\r", {"one", "two"}},
      {"LF alone ends a line", "one\ntwo\r\n", {"one", "two"}},
      {"LF lines", "a\nb\nc\n", {"a", "b", "c"}},
      {"LF lines, none at the end", "a\n\nb", {"a", "", "b"}},
      {"LF CR is two line ends", "a\n\rb", {"a", "", "b"}},
      {"mixed line ends", "a\r\nb\nc\rd\n\r\ne", {"a", "b", "c", "d", "", "e"}},
      {"an empty line", "\r\n", {""}},
      {"an empty LF line", "\n", {""}},
      {"two CRs give an empty line between", "a\r\r\nb", {"a", "", "b"}},
      {"two LFs give an empty line between", "a\n\nb\n", {"a", "", "b"}},
      {"code 26 ends the text", "one\r\ntw\x1Ao\r\nthree\r\n", {"one", "tw"}},
      {"code 26 first",
       "\x1A"
       "after\r\n",
       {}},
      {"bytes untranslated", std::string("\0\xFF\x80x\r\n", 5), {std::string("\0\xFF\x80x", 4)}},
      {"CR LF split over two reads", chunk_edge + "\r\nnext\r\n", {chunk_edge, "next"}},
      {"LF at the end of a read", chunk_edge + "\nnext\n", {chunk_edge, "next"}},
      {"CR LF split over two pieces", piece + "\r\nnext", {piece, "next"}},
      {"LF just after a full piece", piece + "\nnext", {piece, "next"}},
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
  FileSystem files(HostPath(scratch.path().string()));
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

// Each line or piece a reader gives, with LineGoesOn after it.
using Pieces = std::vector<std::pair<std::string, bool>>;

// How the text is read: through the buffer or mapped (TextReader::ReadFrom), a line at a
// time or walked over (ForEachLineView).
enum class Reading { kRead, kWalk, kMappedRead, kMappedWalk };

Pieces PiecesOf(const std::string& bytes, Reading how) {
  ScratchDirectory scratch;
  scratch.WriteFile("t.txt", bytes);
  FileSystem files(HostPath(scratch.path().string()));
  std::unique_ptr<File> file = files.Open("t.txt", OpenMode::kRead);
  std::unique_ptr<MappedFile> mapped;
  const bool mapping = how == Reading::kMappedRead || how == Reading::kMappedWalk;
  if (mapping) mapped = file->MapForReading(uint64_t{1} << 30, TextReader::kViewSlack);
  TextReader reader(std::move(file));
  if (mapping && bytes.empty()) return {};  // nothing to map: read as no text at all
  if (mapping) {
    EXPECT_NE(mapped, nullptr);
    if (!mapped) return {};
    reader.ReadFrom(*mapped);
  }
  const bool walk = how == Reading::kWalk || how == Reading::kMappedWalk;
  Pieces pieces;
  unsigned after = 0;
  auto take = [&](std::string_view view) {
    pieces.emplace_back(std::string(view), reader.LineGoesOn());
    // The promised bytes after each view can be read (the sanitizer build would catch it).
    for (size_t i = 0; i < TextReader::kViewSlack; ++i)
      after += static_cast<unsigned char>(view.data()[view.size() + i]);
  };
  if (walk) {
    reader.ForEachLineView(take);
  } else {
    std::string_view view;
    while (reader.ReadLineView(view)) take(view);
  }
  static_cast<void>(after);
  return pieces;
}

// The lines the pieces make up, each whole.
std::vector<std::string> WholeLines(const Pieces& pieces) {
  std::vector<std::string> lines;
  bool open = false;
  for (const auto& [text, goes_on] : pieces) {
    if (open) {
      lines.back() += text;
    } else {
      lines.push_back(text);
    }
    open = goes_on;
  }
  return lines;
}

// ForEachLineView takes the line ends of a block from its bits one after the other, skipping
// the LF of a CR LF itself: it must give exactly what ReadLineView gives, where a CR LF falls on
// a block's edge or the buffer's, after code 26, and for lines in pieces.
TEST(TextReaderTest, ForEachLineViewGivesWhatReadLineViewGives) {
  const char* const ends[] = {"\r\n", "\r", "\n", "\n\r", "\r\r\n"};
  std::vector<std::pair<std::string, std::string>> texts;
  for (int e = 0; e < 5; ++e) {
    // Lines of every length past a block, with one kind of line end, then with all kinds.
    std::string one, mixed;
    for (int i = 0; one.size() < 300000; ++i) {
      std::string line(static_cast<size_t>(i % 131), static_cast<char>('a' + i % 26));
      one += line + ends[e];
      mixed += line + ends[(i + e) % 5];
    }
    texts.emplace_back(std::string("one kind of line end, ") + std::to_string(e), one);
    texts.emplace_back(std::string("mixed line ends from ") + std::to_string(e), mixed + "end");
  }
  const std::string piece(TextReader::kPieceMax, 'c');
  for (size_t shift = 0; shift < 70; ++shift) {
    // A CR LF at each place of the last blocks of the first buffer and the first of the next.
    std::string text(TextReader::kPieceMax - 40 + shift, 'x');
    for (size_t at = 30; at < text.size(); at += 61) text[at] = '\r', text[at + 1] = '\n';
    texts.emplace_back("CR LF near the buffer's end, shift " + std::to_string(shift),
                       text + "\r\nnext\r\n");
  }
  texts.emplace_back("code 26 in the middle", "one\r\ntw\x1Ao\r\nthree\r\n");
  texts.emplace_back("a CR before code 26", "one\r\x1A\nthree\r\n");
  texts.emplace_back("empty", "");
  texts.emplace_back("only line ends", "\r\n\n\r\r\n");
  texts.emplace_back("a full piece, then CR LF", piece + "\r\nnext");
  texts.emplace_back("two and a half pieces",
                     std::string(TextReader::kPieceMax * 5 / 2, 'a') + "\r\nb\r\n");
  // A mapped text ends at every place of a page and just past it, with and without a line end.
  for (size_t size : {size_t{4095}, size_t{4096}, size_t{4097}, size_t{8192 - 96}, size_t{8191}}) {
    std::string text(size, 'p');
    for (size_t at = 50; at + 2 < size; at += 77) text[at] = '\r', text[at + 1] = '\n';
    texts.emplace_back("a text of " + std::to_string(size) + " bytes", text);
    text[size - 1] = '\n';
    texts.emplace_back("a text of " + std::to_string(size) + " bytes, an LF last", text);
  }
  for (const auto& [name, bytes] : texts) {
    SCOPED_TRACE(name);
    const Pieces expected = PiecesOf(bytes, Reading::kRead);
    const Pieces walked = PiecesOf(bytes, Reading::kWalk);
    EXPECT_EQ(walked.size(), expected.size());
    size_t first_difference = 0;
    while (first_difference < std::min(walked.size(), expected.size()) &&
           walked[first_difference] == expected[first_difference]) {
      ++first_difference;
    }
    EXPECT_EQ(first_difference, expected.size());
    // Mapped, a line comes whole, however long.
    const std::vector<std::string> lines = WholeLines(expected);
    EXPECT_TRUE(WholeLines(PiecesOf(bytes, Reading::kMappedWalk)) == lines) << "mapped, walked";
    EXPECT_TRUE(WholeLines(PiecesOf(bytes, Reading::kMappedRead)) == lines) << "mapped, read";
  }
}

// A line longer than the reader's buffer comes in pieces: the first full, none longer, the
// line's end told by LineGoesOn, also when the text ends just after a full piece.
TEST(TextReaderTest, LongLinesComeInPieces) {
  const size_t full = TextReader::kPieceMax;
  const struct {
    const char* name;
    std::string bytes;
    std::vector<std::vector<size_t>> pieces;  // per line, the sizes of its pieces
  } cases[] = {
      {"a line of one piece", std::string(full - 1, 'a') + "\n" + "b", {{full - 1}, {1}}},
      {"exactly a piece, then the end", std::string(full, 'a'), {{full, 0}}},
      {"exactly a piece, then code 26", std::string(full, 'a') + "\x1a" + "after", {{full, 0}}},
      {"two and a half pieces, CR LF",
       std::string(full * 5 / 2, 'a') + "\r\nb",
       {{full, full, full / 2}, {1}}},
      {"a piece and one, LF", std::string(full + 1, 'a') + "\n\n", {{full, 1}, {0}}},
      {"after a short line", "x\r\n" + std::string(full + 3, 'a'), {{1}, {full, 3}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory scratch;
    scratch.WriteFile("t.txt", c.bytes);
    FileSystem files(HostPath(scratch.path().string()));
    TextReader reader(files.Open("t.txt", OpenMode::kRead));
    std::vector<std::vector<size_t>> pieces;
    std::string_view view;
    bool in_line = false;
    while (reader.ReadLineView(view)) {
      if (!in_line) pieces.emplace_back();
      pieces.back().push_back(view.size());
      EXPECT_EQ(view.find_first_not_of(view.empty() ? 'a' : view[0]), std::string_view::npos);
      in_line = reader.LineGoesOn();
    }
    EXPECT_FALSE(in_line);
    EXPECT_EQ(pieces, c.pieces);
  }
}

TEST(TextReaderTest, ReadLineJoinsThePiecesAndSkipPassesOverThem) {
  const std::string longest(TextReader::kPieceMax * 2 + 7, 'q');
  EXPECT_EQ(ReadAll(longest + "\nz"), (std::vector<std::string>{longest, "z"}));
  ScratchDirectory scratch;
  scratch.WriteFile("t.txt", longest + "\r\nnext\r\n");
  FileSystem files(HostPath(scratch.path().string()));
  TextReader reader(files.Open("t.txt", OpenMode::kRead));
  std::string_view view;
  ASSERT_TRUE(reader.ReadLineView(view));
  ASSERT_TRUE(reader.LineGoesOn());
  reader.SkipRestOfLine();
  ASSERT_TRUE(reader.ReadLineView(view));
  EXPECT_EQ(view, "next");
  EXPECT_FALSE(reader.ReadLineView(view));
}

TEST(LineEndsTest, TheFirstLineEndDecides) {
  const std::string far(100000, 'x');  // beyond the first block looked at
  const struct {
    const char* name;
    std::string bytes;
    LineEnds ends;
  } cases[] = {
      {"LF", "a\nb\r\n", LineEnds::kLf},
      {"CR LF", "a\r\nb\n", LineEnds::kCrLf},
      {"CR alone", "a\rb\n", LineEnds::kCrLf},
      {"an empty first line of LF", "\n", LineEnds::kLf},
      {"a first line end far in", far + "\n", LineEnds::kLf},
      {"no line end", "abc", LineEnds::kCrLf},
      {"empty", "", LineEnds::kCrLf},
      {"code 26 before the first line end", "a\x1a\n", LineEnds::kCrLf},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory scratch;
    scratch.WriteFile("t.txt", c.bytes);
    FileSystem files(HostPath(scratch.path().string()));
    EXPECT_EQ(LineEndsOf(files, "t.txt"), c.ends);
    auto file = files.Open("t.txt", OpenMode::kRead);
    EXPECT_EQ(LineEndsOf(*file), c.ends);
    EXPECT_EQ(file->Position(), 0u) << "left at the start for the reader";
  }
  ScratchDirectory scratch;
  FileSystem files(HostPath(scratch.path().string()));
  EXPECT_EQ(LineEndsOf(files, "absent.txt", LineEnds::kLf), LineEnds::kLf);
  scratch.WriteFile("none.txt", "no end");
  EXPECT_EQ(LineEndsOf(files, "none.txt", LineEnds::kLf), LineEnds::kLf);
}

TEST(TextReaderTest, RewindStartsAgainAfterTheEndOfTheText) {
  ScratchDirectory scratch;
  scratch.WriteFile("t.txt",
                    "one\r\ntwo\x1A"
                    "after");
  FileSystem files(HostPath(scratch.path().string()));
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
  FileSystem files(HostPath(scratch.path().string()));
  auto file = files.Open("w.txt", OpenMode::kCreate);
  TextWriter writer(*file);
  writer.WriteLine("a");
  writer.WriteLine("");
  writer.WriteLine(std::string("\0", 1));
  file->Close();
  EXPECT_EQ(scratch.ReadFile("w.txt"), std::string("a\r\n\r\n\0\r\n", 8));
}

TEST(TextWriterTest, LfTextEndsEveryLineWithLf) {
  ScratchDirectory scratch;
  FileSystem files(HostPath(scratch.path().string()));
  auto file = files.Open("w.txt", OpenMode::kCreate);
  TextWriter writer(*file, LineEnds::kLf);
  writer.WriteLine("a");
  writer.Write("b");
  writer.Write("c");
  writer.EndLine();
  writer.WriteLine("");
  file->Close();
  EXPECT_EQ(scratch.ReadFile("w.txt"), "a\nbc\n\n");
}

}  // namespace
}  // namespace quipster

namespace quipster {
namespace {

// A UTF-8 byte order mark at the very start is no part of the first line, however the text is
// read; anywhere else, or cut short, it is text.
TEST(TextReaderTest, AByteOrderMarkAtTheStartIsLeftOut) {
  const TextCase cases[] = {
      {"mark and two lines",
       "\xEF\xBB\xBF"
       "first\nsecond\n",
       {"first", "second"}},
      {"mark and CR LF",
       "\xEF\xBB\xBF"
       "first\r\nsecond",
       {"first", "second"}},
      {"mark and an empty first line", "\xEF\xBB\xBF\nsecond\n", {"", "second"}},
      {"the mark alone", "\xEF\xBB\xBF", {}},
      {"two marks: the second is text", "\xEF\xBB\xBF\xEF\xBB\xBFx\n", {"\xEF\xBB\xBFx"}},
      {"a mark after the start", "a\xEF\xBB\xBF\n", {"a\xEF\xBB\xBF"}},
      {"a mark on the second line",
       "a\n\xEF\xBB\xBF"
       "b\n",
       {"a",
        "\xEF\xBB\xBF"
        "b"}},
      {"a mark cut short",
       "\xEF\xBB"
       "x\n",
       {"\xEF\xBB"
        "x"}},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ReadAll(c.bytes), c.lines);
    for (Reading how :
         {Reading::kRead, Reading::kWalk, Reading::kMappedRead, Reading::kMappedWalk}) {
      EXPECT_EQ(WholeLines(PiecesOf(c.bytes, how)), c.lines) << static_cast<int>(how);
    }
  }
}

TEST(TextReaderTest, RewindLeavesTheByteOrderMarkOutAgain) {
  ScratchDirectory scratch;
  scratch.WriteFile("t.txt",
                    "\xEF\xBB\xBF"
                    "one\ntwo\n");
  FileSystem files(HostPath(scratch.path().string()));
  for (bool mapping : {false, true}) {
    SCOPED_TRACE(mapping ? "mapped" : "read");
    std::unique_ptr<File> file = files.Open("t.txt", OpenMode::kRead);
    std::unique_ptr<MappedFile> mapped;
    if (mapping) mapped = file->MapForReading(uint64_t{1} << 30, TextReader::kViewSlack);
    TextReader reader(std::move(file));
    if (mapping) {
      ASSERT_NE(mapped, nullptr);
      reader.ReadFrom(*mapped);
    }
    std::string line;
    ASSERT_TRUE(reader.ReadLine(line));
    EXPECT_EQ(line, "one");
    reader.Rewind();
    ASSERT_TRUE(reader.ReadLine(line));
    EXPECT_EQ(line, "one");
  }
}

}  // namespace
}  // namespace quipster
