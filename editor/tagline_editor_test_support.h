// Test support for the editor's key loop: a database of taglines in the scratch directory (the
// compiled files and a source text older than them, so nothing is compiled), the editor started
// and driven by key scripts, and the rows of the editing area and the header rows it should
// show.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "database/database_names.h"
#include "editor/tagline_editor.h"
#include "menu/test_databases.h"
#include "tests/support/test_program.h"

namespace quipster::testing {

inline constexpr CalendarDate kTestDate{1994, 3, 7, 1};

class EditorRunTest : public ProgramTest {
 protected:
  EditorRunTest() { NameTheDatabase(); }

  void NameTheDatabase() {
    program->run.DatabaseName = "Tags";
    SplitDatabaseName(*program);
    NameDatabaseFiles(*program);
  }

  // Tags.idx and Tags.dta holding the taglines, and the Tags.txt they were compiled from,
  // dated an hour before them.
  void Database(const std::vector<TestTagline>& taglines) {
    std::vector<IndexRecord> records;
    std::vector<std::string> lines;
    std::string source;
    for (const TestTagline& tagline : taglines) {
      IndexRecord record;
      record.FirstLine = static_cast<int32_t>(lines.size());
      record.LineCount = static_cast<int16_t>(tagline.lines.size());
      record.DateAdded = kTestDate;
      record.UseCount = tagline.uses;
      records.push_back(record);
      lines.insert(lines.end(), tagline.lines.begin(), tagline.lines.end());
      for (const std::string& line : tagline.lines) source += line + "\r\n";
      source += "\r\n";
    }
    scratch.WriteFile("Tags.txt", source);
    WriteIndexFile(files, "Tags.idx", records);
    WriteLineFile(files, "Tags.dta", lines);
    auto past =
        std::filesystem::last_write_time(scratch.path() / "Tags.dta") - std::chrono::hours(1);
    std::filesystem::last_write_time(scratch.path() / "Tags.txt", past);
  }

  // `count` one-line taglines "Tagline number n", n from 0.
  static std::vector<TestTagline> Numbered(int count) {
    std::vector<TestTagline> taglines;
    for (int n = 0; n < count; ++n) taglines.push_back({{"Tagline number " + std::to_string(n)}});
    return taglines;
  }

  // Starts the editor and runs the keys. The script runs out while the editor waits for its
  // next key, so the screen and the state are those of the waiting editor.
  void StartEditor(std::string_view script) {
    StartTaglineEditor(*program);
    Keys(script);
  }
  void Keys(std::string_view script) {
    console.AddScript(script);
    try {
      while (!program->editor.Done) RunEditorTurn(*program);
    } catch (const ScriptExhausted&) {
    }
  }
  // The whole run, keys to the end of editing.
  void RunEditor(std::string_view script) {
    console.AddScript(script);
    TaglineEditor(*program);
  }

  // Row r (1..19) of the editing area as the screen shows it, trailing blanks trimmed.
  std::string Area(int r) { return Row(r + 5); }
  std::pair<int, int> Cursor() const {
    return {program->editor.CursorColumn, program->editor.CursorRow};
  }

  // A header row as the screen shows it.
  static std::string Header(int64_t record, int64_t size, int64_t calls = 0,
                            CalendarDate date = kTestDate) {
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
