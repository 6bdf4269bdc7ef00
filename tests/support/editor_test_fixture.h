// The editor tests' fixture: a database made from a list of taglines (as a source text, as
// compiled files with use counts and dates, or both), the compiled files or the working copies
// read back as such a list, and the editing area's rows.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "database/database_names.h"
#include "database/record_file.h"
#include "database/records.h"
#include "editor/editor_files.h"
#include "editor/editor_window.h"
#include "editor/tagline_editor.h"
#include "tests/support/database_bytes.h"
#include "tests/support/indexed_vector_for_test.h"
#include "tests/support/test_program.h"

namespace quipster::testing {

struct Tagline {
  IndexedVector<std::string> lines;
  int32_t uses = 0;
  CalendarDate added{1994, 3, 7, 1};

  bool operator==(const Tagline& other) const {
    return lines == other.lines && uses == other.uses && added.year == other.added.year &&
           added.month == other.added.month && added.day == other.added.day &&
           added.day_of_week == other.added.day_of_week;
  }
};

inline std::ostream& operator<<(std::ostream& out, const Tagline& tagline) {
  out << "{";
  for (size_t i = 0; i < tagline.lines.size(); ++i) out << (i ? "|" : "") << tagline.lines[i];
  return out << " uses " << tagline.uses << " added " << tagline.added.month << "/"
             << tagline.added.day << "/" << tagline.added.year << "}";
}

// n one-line taglines "<prefix> 0", "<prefix> 1", ... with use counts 0, 1, 2, ...
inline std::vector<Tagline> NumberedTaglines(int n, const std::string& prefix = "quip") {
  std::vector<Tagline> taglines;
  for (int i = 0; i < n; ++i) taglines.push_back({{prefix + " " + std::to_string(i)}, i});
  return taglines;
}

// The source text the export would write for these taglines: each line (an empty one as the
// single character code 0), then an empty line.
inline std::string SourceText(const std::vector<Tagline>& taglines) {
  std::string text;
  for (const Tagline& tagline : taglines) {
    for (const std::string& line : tagline.lines) {
      text += line.empty() ? std::string(1, '\0') : line;
      text += "\r\n";
    }
    text += "\r\n";
  }
  return text;
}

// A database file read back: its taglines, and how it is laid out.
struct CompiledFiles {
  IndexedVector<Tagline> taglines;
  int64_t line_records = 0;  // records in the line file
  // Every tagline's lines right after the previous one's, from line 0, as the compiler writes
  // them (a tagline of no lines at the place the next lines begin).
  bool compiler_layout = true;
};

class EditorTest : public ProgramTest {
 protected:
  EditorTest() { NameDatabase(); }

  // Names the database Test1 in the scratch directory in program.names.
  void NameDatabase(const std::string& name = "Test1") {
    program->run.DatabaseName = name;
    SplitDatabaseName(*program);
    NameDatabaseFiles(*program);
  }

  void WriteSource(const std::vector<Tagline>& taglines) {
    scratch.WriteFile("Test1.txt", SourceText(taglines));
  }

  // Line and index files holding the taglines with their use counts and dates, laid out as the
  // compiler lays them out, dated after the source text (when there is one) so that the
  // freshness check keeps them.
  void WriteCompiled(const std::vector<Tagline>& taglines, const std::string& base = "Test1") {
    std::vector<CompiledTagline> compiled;
    for (const Tagline& tagline : taglines) {
      compiled.push_back({tagline.lines, tagline.uses, tagline.added});
    }
    WriteDatabaseFiles(files, base, EncodeDatabase(compiled));
    AgeSource();
  }

  // Both: the source text and, dated after it, the compiled files.
  void WriteDatabase(const std::vector<Tagline>& taglines) {
    WriteSource(taglines);
    WriteCompiled(taglines);
  }

  // Dates the source text well before the compiled files (when both exist).
  void AgeSource() {
    auto compiled = files.LastWriteTime("Test1.idx");
    if (compiled && files.Exists("Test1.txt")) {
      files.SetLastWriteTime("Test1.txt", *compiled - 5'000'000'000);
    }
  }

  CompiledFiles ReadFiles(const std::string& index_name, const std::string& line_name) {
    CompiledFiles result;
    RecordFile index(files.Open(index_name, OpenMode::kRead), kIndexRecordSize);
    RecordFile lines(files.Open(line_name, OpenMode::kRead), kLineRecordSize);
    result.line_records = lines.Count();
    int64_t expected_first = 0;
    while (!index.AtEnd()) {
      IndexRecord record = index.ReadIndex();
      if (record.FirstLine != expected_first) result.compiler_layout = false;
      expected_first = record.FirstLine + record.LineCount;
      Tagline tagline;
      tagline.uses = record.UseCount;
      tagline.added = record.DateAdded;
      lines.Seek(record.FirstLine);
      for (int i = 0; i < record.LineCount; ++i) {
        tagline.lines.emplace_back(lines.ReadLine().Text());
      }
      result.taglines.push_back(tagline);
    }
    if (expected_first != result.line_records) result.compiler_layout = false;
    return result;
  }
  CompiledFiles ReadCompiled() { return ReadFiles("Test1.idx", "Test1.dta"); }
  // The editing run's working copies.
  CompiledFiles ReadWorking() {
    return ReadFiles(Editor(*program).WorkIndexFile, Editor(*program).WorkLineFile);
  }

  // BeginEditing and LoadWindowFromStart, as the editor starts.
  void StartEditing() {
    BeginEditing(*program);
    LoadWindowFromStart(*program);
  }

  // Editing-area row r (1..19): its text up to its length.
  std::string EditRow(int r) { return std::string(Editor(*program).area.ScreenLines[r].Text()); }
  // The rows 1 to LastScreenRow, header rows as "#<record>" and text rows as their text.
  std::vector<std::string> EditRows() {
    std::vector<std::string> rows;
    for (int r = 1; r <= Editor(*program).area.LastScreenRow; ++r) {
      const EditLine& row = Editor(*program).area.ScreenLines[r];
      rows.push_back(IsHeaderRow(row) ? "#" + std::to_string(HeaderRecordNo(row))
                                      : std::string(row.Text()));
    }
    return rows;
  }
};

// The editor's key loop driven by key scripts: the editor started on the database, keys run
// turn by turn, and the screen's rows and header rows to compare with.
class EditorRunTest : public EditorTest {
 protected:
  // Starts the editor and runs the keys. The script runs out while the editor waits for its
  // next key, so the screen and the state are those of the waiting editor.
  void StartEditor(std::string_view script) {
    StartTaglineEditor(*program);
    Keys(script);
  }
  void Keys(std::string_view script) {
    console.AddScript(script);
    try {
      while (!Editor(*program).Done) RunEditorTurn(*program);
    } catch (const ScriptExhausted&) {
    }
  }

  // Row r (1..19) of the editing area as the screen shows it, trailing blanks trimmed.
  std::string Area(int r) { return Row(r + 5); }
  std::pair<int, int> Cursor() const {
    return {Editor(*program).area.CursorColumn, Editor(*program).area.CursorRow};
  }

  // A header row as the screen shows it, trailing blanks trimmed.
  static std::string Header(int64_t record, int64_t size, int64_t calls = 0,
                            CalendarDate date = Tagline{}.added) {
    auto field = [](int64_t value, size_t width) {
      std::string text = std::to_string(value);
      return std::string(text.size() < width ? width - text.size() : 0, ' ') + text;
    };
    std::string row = "\x02 Record: " + field(record, 12) + "    Size: " + field(size, 3) +
                      "    Calls: " + field(calls, 12) + "    Added: " + field(date.month, 2) +
                      "/" + field(date.day, 2) + "/" + field(date.year, 4);
    return row.substr(0, 80);
  }
};

}  // namespace quipster::testing
