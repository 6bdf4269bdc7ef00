// Runs in a current directory deeper than the 80 characters a typed path may hold: the paths
// the program completes from it are used whole, and only screen rows are cut to fit.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "database/database_names.h"
#include "database/database_picker.h"
#include "driver/run_sequence.h"
#include "menu/change_database.h"
#include "menu/menu_screens.h"
#include "tests/support/test_databases.h"
#include "tests/support/test_program.h"

namespace quipster::testing {
namespace {

// A directory whose host path has exactly `length` characters, and a file system whose current
// directory it is. It is made below a short directory of its own (the test scratch
// directories' names are long), removed again afterwards.
class DeepDirectory {
 public:
  explicit DeepDirectory(size_t length) {
    static int counter = 0;
    root = std::filesystem::temp_directory_path() /
           ("qd" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(root);
    std::string path = root.string();
    EXPECT_LT(path.size() + 2, length) << "the temporary directory is deeper than the case";
    while (path.size() < length) {
      // Components of at most 60 characters; the last one takes what is left.
      size_t left = length - path.size() - 1;
      size_t take = left > 60 && left - 60 >= 2 ? 60 : left;
      path += "/" + std::string(take, 'd');
    }
    std::filesystem::create_directories(path);
    host = path;
    files = std::make_unique<FileSystem>(HostPath(host));
  }
  ~DeepDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }

  std::string DosPath() const { return files->CurrentDirectory().str(); }
  void Write(const std::string& name, std::string_view bytes) const {
    std::FILE* f = std::fopen((host + "/" + name).c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  std::string Read(const std::string& name) const {
    std::string bytes;
    std::FILE* f = std::fopen((host + "/" + name).c_str(), "rb");
    if (f == nullptr) return "(missing)";
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
    std::fclose(f);
    return bytes;
  }

  std::filesystem::path root;
  std::string host;
  std::unique_ptr<FileSystem> files;
};

class DeepDirectoryTest : public ::testing::TestWithParam<size_t> {
 protected:
  MemoryConsole console;
};

const std::string kMessage = Lines(
    {"Hello Ann,", "", "the jar is empty.", "", "--- GoldED 2.50", " * Origin: Deep (1:2/3)"});

// The message named by the whole path is tagged; a file whose name is the start of
// "GOLDED.MSG" (what a cut path would name) is left alone.
TEST_P(DeepDirectoryTest, TagsTheMessageItWasGiven) {
  DeepDirectory deep(GetParam());
  deep.Write("GOLDED.MSG", kMessage);
  deep.Write("go", "not a message\r\n");
  deep.Write("G", "not a message either\r\n");
  deep.Write("Test1.txt", Lines({"A deep thought, kept whole."}));
  Program program(console, *deep.files, {"/N"});
  EXPECT_EQ(RunProgram(program), 0) << console.Screen().ToString();
  EXPECT_EQ(deep.Read("GOLDED.MSG"),
            Lines({"Hello Ann,", "", "the jar is empty.", "", "|_| A deep thought, kept whole.",
                   "|X| Quipster 1.04", "--- GoldED 2.50", " * Origin: Deep (1:2/3)"}));
  EXPECT_EQ(deep.Read("go"), "not a message\r\n");
  EXPECT_EQ(deep.Read("G"), "not a message either\r\n");
  EXPECT_EQ(program.run.MessagePath, deep.DosPath() + "\\GOLDED.MSG");
  // The run line shows the whole path, wrapping onto the next row like any long console line.
  std::string cells;
  for (int row = 1; row <= kScreenRows; ++row) cells += console.Screen().Row(row, false);
  EXPECT_NE(cells.find("Insert to : " + deep.DosPath() + "\\GOLDED.MSG"), std::string::npos)
      << console.Screen().ToString();
}

// The change-database screen lists the deep directory's databases and makes the chosen one
// current by its whole path; the title row shows the path as far as row 4.
TEST_P(DeepDirectoryTest, ChangesToADatabaseOfTheDirectory) {
  DeepDirectory deep(GetParam());
  WriteUseCounts(*deep.files, "Alpha", {1, 2});
  WriteUseCounts(*deep.files, "Beta", {3, 4, 5});
  deep.Write("Alpha.txt", "");
  deep.Write("Beta.txt", "");
  for (const char* name : {"Alpha.txt", "Beta.txt"}) {
    std::filesystem::last_write_time(
        deep.host + "/" + name,
        std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
  }
  Program program(console, *deep.files, {});
  program.run.DatabaseName = "Alpha";
  SplitDatabaseName(program);
  NameDatabaseFiles(program);
  EXPECT_EQ(program.run.DatabaseDir, deep.DosPath() + "\\");

  console.AddScript("<Down><Enter>");
  ChangeDatabase(program);
  EXPECT_EQ(console.KeysLeft(), 0u);
  EXPECT_EQ(program.run.DatabaseName, deep.DosPath() + "\\Beta");
  EXPECT_EQ(program.run.DatabaseBase, "Beta");
  EXPECT_EQ(program.names.IndexFile, deep.DosPath() + "\\Beta.idx");
  EXPECT_EQ(deep.files->HostPathOf(program.names.IndexFile).str(), deep.host + "/Beta.idx");

  // The title shows the path cut to 80 characters, so it runs on into row 4 at most.
  console.Screen().WriteAt(1, 5, "row five");
  ShowTitleLines(program);
  std::string title =
      "Current Database:     Beta        Current Path: " + (deep.DosPath() + "\\").substr(0, 80);
  EXPECT_EQ(console.Screen().Row(3), title.substr(0, 80));
  EXPECT_EQ(console.Screen().Row(4).substr(0, title.size() - 80), title.substr(80));
  EXPECT_EQ(console.Screen().Row(5), "row five");
}

// The picker names the database in the deep directory whole.
TEST_P(DeepDirectoryTest, PickerGivesTheWholePath) {
  DeepDirectory deep(GetParam());
  WriteUseCounts(*deep.files, "Alpha", {1});
  Program program(console, *deep.files, {});
  program.run.DatabaseName = "Alpha";
  console.AddScript("<BS><BS><BS><BS><BS>Gamma<Enter>");
  PickDatabase(program, "Source DataBase:", 15);
  EXPECT_EQ(program.run.DatabaseName, deep.DosPath() + "\\Gamma");
  EXPECT_TRUE(console.Tones().empty()) << "no refusal beep";
}

// 70 and 75 are where the cut message path first fails and then names another file; 84 is
// where the database directory is cut too; 250 is deeper than any counted string could hold.
INSTANTIATE_TEST_SUITE_P(Lengths, DeepDirectoryTest, ::testing::Values(70, 75, 84, 250));

}  // namespace
}  // namespace quipster::testing
