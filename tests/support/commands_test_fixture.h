// A fixture for the record-level commands: a database written as an editing run's working copies,
// the window loaded and the editing area shown as the editor leaves them between two keys, and
// readers for the files and the screen rows afterwards.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "database/record_file.h"
#include "editor/editor_window.h"
#include "editor/line_insertion.h"
#include "editor/screen_builder.h"
#include "tests/support/indexed_vector_for_test.h"
#include "tests/support/test_databases.h"
#include "tests/support/test_program.h"

namespace quipster::testing {

class CommandsTest : public ProgramTest {
 protected:
  // Writes the taglines as the working copies, loads the window at `first_shown` and shows it,
  // with the cursor on column 1 of the first text row.
  void Open(const std::vector<TestTagline>& taglines, int32_t first_shown = 0) {
    WriteDatabase(files, "Work", taglines);
    Editor(*program).WorkIndexFile = "Work.idx";
    Editor(*program).WorkLineFile = "Work.dta";
    program->run.CurrentRecord = 0;
    LoadWindowFromStart(*program);
    program->run.CurrentRecord = first_shown;
    BuildScreen(*program);
    PaintScreen(*program);
    Editor(*program).area.CursorColumn = 1;
    Editor(*program).area.CursorRow = 7;
    Editor(*program).LastIndexRecord = static_cast<int32_t>(taglines.size()) - 1;
  }

  // Puts the cursor on line `line` of the tagline whose header row shows `record`.
  void CursorOn(int32_t record, int line, int column = 1) {
    for (int row = 1; row <= Editor(*program).area.LastScreenRow; ++row) {
      const EditLine& text = Editor(*program).area.ScreenLines[row];
      if (IsHeaderRow(text) && HeaderRecordNo(text) == record) {
        Editor(*program).area.PutCursorOn(row + line);
        Editor(*program).area.CursorColumn = column;
        return;
      }
    }
    ADD_FAILURE() << "tagline " << record << " is not shown";
  }

  // Splits a line "split off" off tagline 0's first line, as ^N does, and shows the result: the
  // window then holds a shift the files have not had yet, which the next write-back moves.
  void SplitOffALineInTaglineZero() {
    CursorOn(0, 1);
    EditLine line;
    line.Set("split off");
    ASSERT_TRUE(InsertLine(*program, line));
    BuildScreen(*program);
    PaintScreen(*program);
  }

  // The taglines of the working copies, each as its lines.
  std::vector<std::vector<std::string>> Taglines() {
    RecordFile index(files.Open("Work.idx", OpenMode::kRead), kIndexRecordSize);
    RecordFile lines(files.Open("Work.dta", OpenMode::kRead), kLineRecordSize);
    std::vector<std::vector<std::string>> all;
    while (!index.AtEnd()) {
      IndexRecord record = index.ReadIndex();
      std::vector<std::string> tagline;
      if (record.LineCount > 0) lines.Seek(record.FirstLine);
      for (int t = 0; t < record.LineCount; ++t) tagline.emplace_back(lines.ReadLine().Text());
      all.push_back(tagline);
    }
    return all;
  }
  IndexedVector<IndexRecord> IndexRecords() {
    RecordFile index(files.Open("Work.idx", OpenMode::kRead), kIndexRecordSize);
    IndexedVector<IndexRecord> all;
    while (!index.AtEnd()) all.push_back(index.ReadIndex());
    return all;
  }
  int64_t LineRecords() {
    return RecordFile(files.Open("Work.dta", OpenMode::kRead), kLineRecordSize).Count();
  }

  // Screen rows 6 to 24 as text, header rows shown by their record number only ("#7"), blank
  // rows after the last in use left out.
  std::vector<std::string> Shown() {
    std::vector<std::string> rows;
    for (int row = 6; row <= 24; ++row) {
      std::string text = Row(row);
      if (!text.empty() && static_cast<uint8_t>(text[0]) == 2) {
        text = "#" + std::to_string(HeaderRecordNo(Editor(*program).area.ScreenLines[row - 5]));
      }
      rows.push_back(text);
    }
    while (!rows.empty() && rows.back().empty()) rows.pop_back();
    return rows;
  }

  EditorState& editor() { return Editor(*program); }
};

using TaglineTexts = std::vector<std::vector<std::string>>;

// A database of these taglines, each given by its lines.
inline std::vector<TestTagline> Db(const TaglineTexts& taglines) {
  std::vector<TestTagline> db;
  for (const auto& lines : taglines) db.push_back({lines});
  return db;
}

// The lines stem1, stem2, ... stem<count>.
inline std::vector<std::string> Numbered(const std::string& stem, int count) {
  std::vector<std::string> lines;
  for (int i = 1; i <= count; ++i) lines.push_back(stem + std::to_string(i));
  return lines;
}

// Taglines of one line each, "tagline 0", "tagline 1", ...
inline std::vector<TestTagline> OneLiners(int count) {
  std::vector<TestTagline> taglines;
  for (int i = 0; i < count; ++i) taglines.push_back({{"tagline " + std::to_string(i)}});
  return taglines;
}

}  // namespace quipster::testing
