// Random sequences of ^Y, ^K R and ^Q F over databases with taglines of 1 to 150 lines, checked
// after every command against a plain list of taglines: the working copies must hold exactly
// the list, with nothing left over at the ends of either file, and a search must find the first
// occurrence in the list's order.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "editor/commands/add_tagline.h"
#include "editor/commands/delete_line.h"
#include "editor/commands/quick_commands.h"
#include "tests/support/commands_test_fixture.h"

namespace quipster::testing {
namespace {

using Model = std::vector<std::vector<std::string>>;

class RecordCommandsModel : public CommandsTest, public ::testing::WithParamInterface<int> {
 protected:
  std::mt19937 rng{static_cast<uint32_t>(GetParam())};
  int Random(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); }

  Model MakeModel() {
    Model model;
    const int taglines = Random(0, 3) == 0 ? Random(0, 3) : Random(4, 160);
    for (int i = 0; i < taglines; ++i) {
      int size = Random(1, 4);
      if (Random(0, 15) == 0) size = Random(60, 150);
      std::vector<std::string> lines;
      for (int l = 0; l < size; ++l) {
        lines.push_back("t" + std::to_string(i) + "." + std::to_string(l) +
                        (Random(0, 9) == 0 ? " needle" : ""));
      }
      model.push_back(lines);
    }
    return model;
  }

  // Shows tagline `first` first (within the database) and puts the cursor on a random text row
  // shown; returns false when nothing is shown.
  bool ShowAndAim(const Model& model, int32_t* record, int* line) {
    EditorState& ed = editor();
    program->run.CurrentRecord = model.empty() ? 0 : Random(0, static_cast<int>(model.size()) - 1);
    BuildScreen(*program);
    PaintScreen(*program);
    ed.LastIndexRecord = static_cast<int32_t>(model.size()) - 1;
    std::vector<int> rows;
    for (int r = 2; r <= ed.area.LastScreenRow; ++r) {
      if (!IsHeaderRow(ed.area.ScreenLines[r])) rows.push_back(r);
    }
    if (rows.empty()) return false;
    const int row = rows[static_cast<size_t>(Random(0, static_cast<int>(rows.size()) - 1))];
    int header = row - 1;
    while (!IsHeaderRow(ed.area.ScreenLines[header])) --header;
    *record = HeaderRecordNo(ed.area.ScreenLines[header]);
    *line = row - header;
    ed.area.CursorRow = row + 5;
    ed.area.CursorColumn = Random(1, 10);
    return true;
  }

  void Check(const Model& model, const std::string& step) {
    ASSERT_EQ(Taglines(), model) << step;
    int64_t lines = 0;
    for (const auto& t : model) lines += static_cast<int64_t>(t.size());
    ASSERT_EQ(LineRecords(), lines) << step;
    int32_t first = 0;
    for (const IndexRecord& r : IndexRecords()) {
      ASSERT_EQ(r.FirstLine, first) << step;
      first += r.LineCount;
    }
  }
};

TEST_P(RecordCommandsModel, EveryCommandKeepsTheFilesEqualToTheList) {
  Model model = MakeModel();
  std::vector<TestTagline> db;
  for (const auto& t : model) db.push_back({t});
  Open(db);
  Check(model, "start");
  for (int step = 0; step < 40; ++step) {
    int32_t x = 0;
    int line = 1;
    const bool aimed = ShowAndAim(model, &x, &line);
    const int op = Random(0, 9);
    const std::string name = "step " + std::to_string(step) + " op " + std::to_string(op) + " at " +
                             std::to_string(x) + "." + std::to_string(line);
    const size_t tones = console.Tones().size();
    if (op <= 4 && aimed) {
      const size_t size = model[static_cast<size_t>(x)].size();
      const bool yes = Random(0, 3) != 0;
      if (size == 1) console.AddKeys(yes ? "y" : "n");
      DeleteLineOrTagline(*program);
      ASSERT_EQ(console.KeysLeft(), 0u) << name;
      // A tagline too long for the window shows read-only rows, which ^Y leaves alone.
      if (size >= 2 && size <= 100) {
        auto& t = model[static_cast<size_t>(x)];
        t.erase(t.begin() + (line - 1));
      } else if (size == 1 && yes) {
        model.erase(model.begin() + x);
      }
      ASSERT_EQ(console.Tones().size(), tones) << name;
    } else if (op <= 7) {
      const bool append = Random(0, 2) == 0 || !aimed;
      console.AddKeys(append ? "a" : "i");
      AddTagline(*program);
      ASSERT_EQ(console.KeysLeft(), 0u) << name;
      if (append) {
        model.push_back({""});
      } else {
        model.insert(model.begin() + x, std::vector<std::string>{""});
      }
    } else {
      // The first "needle" in the list's order, searched from the first tagline.
      int32_t want_record = -1;
      int want_line = 0;
      for (size_t r = 0; r < model.size() && want_record < 0; ++r) {
        for (size_t l = 0; l < model[r].size(); ++l) {
          if (model[r][l].find(" needle") != std::string::npos) {
            want_record = static_cast<int32_t>(r);
            want_line = static_cast<int>(l) + 1;
            break;
          }
        }
      }
      console.AddScript(want_record < 0 ? "fNeedle<Enter>x" : "fNeedle<Enter>");
      QuickCommand(*program);
      ASSERT_EQ(console.KeysLeft(), 0u) << name;
      if (want_record >= 0) {
        ASSERT_EQ(editor().LastFoundRecord, want_record) << name;
        ASSERT_EQ(editor().LastFoundLine, want_line) << name;
        ASSERT_EQ(program->run.CurrentRecord, want_record) << name;
      } else {
        ASSERT_EQ(editor().LastFoundLine, 0) << name;
      }
    }
    Check(model, name);
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, RecordCommandsModel, ::testing::Range(1, 31));

}  // namespace
}  // namespace quipster::testing
