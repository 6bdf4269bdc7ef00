/*
 * Checks the random generator against hand-worked values and a reference generator, then runs
 * whole picks on a small database in a scratch directory. MakeDatabase compiles a text through
 * Pick and marks the use counts with 5, Pick starts a new program with a chosen seed, and
 * Recompiled reads the mark back to tell whether the index was written anew. Tests that depend on
 * file times set them after the database is made, because making it writes the files. The record
 * drawn is read from program->run.CurrentRecord after the pick.
 */
#include "database/random_pick.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "database/freshness.h"
#include "database/records.h"
#include "program/fatal_error.h"
#include "tests/support/reference_generator.h"
#include "tests/support/test_program.h"

namespace quipster {
namespace {

using testing::Lines;
using testing::ReferenceGenerator;

TEST(RandomGeneratorTest, SeedsFromTheTimeOfDay) {
  RandomGenerator random;
  random.SeedFromTime({12, 34, 56, 78});
  // The four values fill one byte each: the first two make the low half and the last two the high
  // half, so this time gives 0x384E0C22.
  EXPECT_EQ(random.seed, ((56u * 256 + 78) << 16) | (12u * 256 + 34));
  random.SeedFromTime({23, 59, 59, 99});
  // The upper end of each value: 59 x 256 + 99 = 15203 still fits in 16 bits, so the halves do not
  // overlap.
  EXPECT_EQ(random.seed, ((59u * 256 + 99) << 16) | (23u * 256 + 59));
}

TEST(RandomGeneratorTest, NarrowDrawsFollowTheFormula) {
  for (uint32_t k : {1u, 2u, 7u, 1000u, 65535u}) {
    SCOPED_TRACE(k);
    // Both generators start from the same seed and draw in step, so a wrong advance shows at the
    // next draw even if the value before it happened to agree.
    RandomGenerator random{0x12345678};
    ReferenceGenerator reference{0x12345678};
    for (int i = 0; i < 200; ++i) ASSERT_EQ(random.DrawRandom(k), reference.Draw(k)) << i;
  }
}

TEST(RandomGeneratorTest, FirstValuesForSeedOne) {
  // Worked by hand: 1 x 134775813 + 1 = 134775814, whose high half is 2056; the next seed is
  // 134775814 x 134775813 + 1 mod 2^32 = 3698175007, high half 56429.
  RandomGenerator random{1};
  // With k = 65535 the high half comes through unchanged; the next draw, with k = 1000, gives 429.
  EXPECT_EQ(random.DrawRandom(65535), 2056u);
  EXPECT_EQ(random.seed, 134775814u);
  EXPECT_EQ(random.DrawRandom(1000), 56429u % 1000);
  EXPECT_EQ(random.seed, 3698175007u);
}

TEST(RandomGeneratorTest, DrawingFromZeroAdvancesAndGivesZero) {
  RandomGenerator random{99};
  EXPECT_EQ(random.DrawRandom(0), 0u);
  // Unsigned arithmetic wraps modulo 2^32 as the generator's step does: 13342805488 becomes
  // 457903600.
  EXPECT_EQ(random.seed, 99u * 134775813u + 1u);
}

TEST(RandomGeneratorTest, WideDrawsReachTheWholeRange) {
  RandomGenerator random{4242};
  // Above 65535 a single 16-bit half cannot cover the range, so a draw made from one half would
  // fail the check against 900000 below.
  const uint32_t k = 1000000;
  uint32_t highest = 0;
  for (int i = 0; i < 2000; ++i) {
    uint32_t value = random.DrawRandom(k);
    ASSERT_LT(value, k);
    highest = std::max(highest, value);
  }
  EXPECT_GT(highest, 900000u);
}

TEST(RandomGeneratorTest, WideDrawsAreUniform) {
  // For k = 3 x 2^30, a plain 32-bit value modulo k would give the lowest third of the range
  // half of all draws; uniform draws give it a third.
  RandomGenerator random{777};
  const uint32_t k = 3u << 30;
  int low = 0;
  const int draws = 6000;
  for (int i = 0; i < draws; ++i) {
    if (random.DrawRandom(k) < (1u << 30)) ++low;
  }
  // Of 6000 draws a uniform generator puts about 2000 in the lowest third and a plain modulo about
  // 3000; the limits of 1800 and 2220 tell the two apart.
  EXPECT_GT(low, draws * 30 / 100);
  EXPECT_LT(low, draws * 37 / 100);
}

class PickTest : public testing::ProgramTest {
 protected:
  PickTest() { NameDatabase(); }

  void NameDatabase() {
    program->run.DatabaseBase = "Test1";
    program->names.SourceFile = "Test1.txt";
    program->names.LineFile = "Test1.dta";
    program->names.IndexFile = "Test1.idx";
  }

  // Returns 0 when the pick comes back normally and the exit code when it ends by throwing
  // ProgramEnd. The files are named and the seed set after NewProgram, so that they apply to the
  // program that picks.
  int Pick(uint32_t seed = 1) {
    NewProgram();
    NameDatabase();
    program->random.seed = seed;
    try {
      PickTagline(*program);
      return 0;
    } catch (const ProgramEnd& end) {
      return end.exit_code;
    }
  }

  std::string Path(const char* name) { return (scratch.path() / name).string(); }
  using Clock = std::filesystem::file_time_type::clock;
  void SetTime(const char* name, Clock::time_point t) {
    std::filesystem::last_write_time(scratch.path() / name, t);
  }

  // A compiled database of `count` one-line taglines, its use counts raised so that a
  // recompile shows.
  void MakeDatabase(int count) {
    // The empty line after each tagline ends it, so a count of 3 gives 6 text lines and 3 index
    // records.
    std::vector<std::string> lines;
    for (int i = 0; i < count; ++i) {
      lines.push_back("Tagline " + std::to_string(i));
      lines.push_back("");
    }
    scratch.WriteFile("Test1.txt", Lines(lines));
    ASSERT_EQ(Pick(), 0);
    std::string index = scratch.ReadFile("Test1.idx");
    // Byte 14 is the low byte of the little-endian UseCount. A compile stores 0 there, so 5 marks
    // an index that has not been compiled again.
    for (size_t at = 0; at < index.size(); at += kIndexRecordSize) index[at + 14] = 5;
    scratch.WriteFile("Test1.idx", index);
  }
  bool Recompiled() {
    // Looks at the first record alone. An empty index gives false, so this cannot show the
    // recompile of an empty database.
    std::string index = scratch.ReadFile("Test1.idx");
    return !index.empty() && index[14] == 0;
  }
  int Records() { return static_cast<int>(scratch.ReadFile("Test1.idx").size() / 18); }

  // An hour back, so that the offsets the tests add to it, at most 20 seconds, still lie in the
  // past.
  const Clock::time_point base_ = Clock::now() - std::chrono::hours(1);
};

struct FreshnessCase {
  const char* name;
  int64_t source_ns, line_ns, index_ns;  // after a common base time
  bool recompiles;
};

// One compiled file older than the source is enough to recompile, while equal times count as
// fresh.
const FreshnessCase kFreshnessCases[] = {
    {"source newer than both", 2000, 1000, 1000, true},
    {"source newer than the line file only", 2000, 1000, 3000, true},
    {"source newer than the index only", 2000, 3000, 1000, true},
    {"source newer by one nanosecond", 1001, 1000, 1000, true},
    {"compiled files newer", 1000, 2000, 2000, false},
    {"equal times", 1000, 1000, 1000, false},
};

TEST_F(PickTest, RecompilesExactlyWhenTheSourceIsStrictlyNewer) {
  for (const FreshnessCase& c : kFreshnessCases) {
    SCOPED_TRACE(c.name);
    // Made anew for each case, because a recompile in the case before has wiped the mark.
    MakeDatabase(3);
    SetTime("Test1.txt", base_ + std::chrono::nanoseconds(c.source_ns));
    SetTime("Test1.dta", base_ + std::chrono::nanoseconds(c.line_ns));
    SetTime("Test1.idx", base_ + std::chrono::nanoseconds(c.index_ns));
    ASSERT_EQ(Pick(), 0);
    EXPECT_EQ(Recompiled(), c.recompiles);
  }
}

TEST_F(PickTest, CompiledFilesLeftFreshAreKeptByTheNextPick) {
  // A source text written after the compiled files, as an export writes it: once the compiled
  // files are dated no earlier, the next pick keeps them and their use counts.
  MakeDatabase(3);
  // The line file lies 10 seconds behind the source and the index 10 seconds ahead, so one call
  // shows both a time that is raised and one that is kept.
  SetTime("Test1.dta", base_);
  SetTime("Test1.idx", base_ + std::chrono::seconds(20));
  SetTime("Test1.txt", base_ + std::chrono::seconds(10));
  LeaveCompiledFresh(*program);
  auto source = std::filesystem::last_write_time(scratch.path() / "Test1.txt");
  EXPECT_EQ(std::filesystem::last_write_time(scratch.path() / "Test1.dta"), source);
  EXPECT_EQ(std::filesystem::last_write_time(scratch.path() / "Test1.idx"),
            base_ + std::chrono::seconds(20))
      << "a file already newer than the source keeps its time";
  ASSERT_EQ(Pick(), 0);
  EXPECT_FALSE(Recompiled());
}

// A source text dated ahead of the clock (copied from a machine whose clock runs fast, or the
// clock set back): compiled once, and then kept with its use counts by every later run.
TEST_F(PickTest, ASourceDatedInTheFutureIsCompiledOnce) {
  scratch.WriteFile("Test1.txt", Lines({"Written tomorrow, read today."}));
  SetTime("Test1.txt", Clock::now() + std::chrono::hours(24));
  for (int run = 0; run < 5; ++run) {
    SCOPED_TRACE(run);
    // Clears the message of the first run, which the later runs would otherwise find and take for
    // their own.
    console.Screen().ClearScreen();
    ASSERT_EQ(testing::ProgramTest::Run({"/O", "/N"}), 0) << screen().ToString();
    bool compiled = screen().ToString().find("Creating DataFile: Test1") != std::string::npos;
    EXPECT_EQ(compiled, run == 0);
  }
  std::string index = scratch.ReadFile("Test1.idx");
  ASSERT_EQ(index.size(), kIndexRecordSize);
  // The compile stores 0 and each of the five runs adds one; a second compile would have set the
  // count back.
  EXPECT_EQ(static_cast<uint8_t>(index[14]), 5) << "every run counted";
  // The index must carry the source's time from a day ahead. With the clock's own time it would be
  // older than the source and be compiled again by the next run.
  EXPECT_EQ(std::filesystem::last_write_time(scratch.path() / "Test1.idx"),
            std::filesystem::last_write_time(scratch.path() / "Test1.txt"));
}

TEST_F(PickTest, DrawsFromTheRecompiledRecords) {
  MakeDatabase(1);
  // The source grows after the compile; the pick must be able to reach the new taglines.
  scratch.WriteFile("Test1.txt", Lines({"A", "", "B", "", "C", "", "D"}));
  SetTime("Test1.txt", base_ + std::chrono::seconds(10));
  SetTime("Test1.dta", base_);
  SetTime("Test1.idx", base_);
  bool beyond_first = false;
  // Stops at the first seed that lands beyond record 0. A draw still made from the old count of 1
  // would give record 0 for all 40 seeds.
  for (uint32_t seed = 1; seed <= 40 && !beyond_first; ++seed) {
    ASSERT_EQ(Pick(seed), 0);
    ASSERT_EQ(Records(), 4);
    ASSERT_LT(program->run.CurrentRecord, 4);
    beyond_first = program->run.CurrentRecord > 0;
  }
  EXPECT_TRUE(beyond_first);
}

TEST_F(PickTest, MissingCompiledFileIsCompiled) {
  for (const char* missing : {"Test1.idx", "Test1.dta"}) {
    SCOPED_TRACE(missing);
    MakeDatabase(2);
    std::filesystem::remove(scratch.path() / missing);
    console.Screen().ClearScreen();
    ASSERT_EQ(Pick(), 0);
    // With only the line file missing, the old index is still there with its mark, so this shows
    // that the index is rewritten too.
    EXPECT_TRUE(Recompiled());
    EXPECT_EQ(Records(), 2);
    EXPECT_EQ(Row(10), std::string(19, ' ') + "Creating DataFile: Test1");
  }
}

TEST_F(PickTest, MissingSourceWithCompiledFilesIsFatal) {
  MakeDatabase(2);
  const std::string index = scratch.ReadFile("Test1.idx");
  std::filesystem::remove(scratch.path() / "Test1.txt");
  EXPECT_EQ(Pick(), kFatalExitCode);
  EXPECT_NE(screen().ToString().find("Source file not found"), std::string::npos);
  // The index is compared whole, to show that the failed pick neither rewrote it nor counted a
  // use.
  EXPECT_EQ(scratch.ReadFile("Test1.idx"), index);
}

TEST_F(PickTest, NothingAtAllIsFatal) {
  EXPECT_EQ(Pick(), kFatalExitCode);
  EXPECT_NE(screen().ToString().find("Source file not found"), std::string::npos);
  EXPECT_FALSE(scratch.Exists("Test1.idx"));
}

TEST_F(PickTest, PicksTheValueTheDrawSequenceGives) {
  MakeDatabase(7);
  for (uint32_t seed : {1u, 2u, 1234567u, 0xDEADBEEFu}) {
    SCOPED_TRACE(seed);
    ReferenceGenerator reference{seed};
    // A pick first draws m from 1000, then draws m + 1 times from the record count, and the last
    // of these is the record. For m = 0 that is a single draw.
    uint32_t m = reference.Draw(1000);
    uint32_t expected = 0;
    for (uint32_t i = 0; i <= m; ++i) expected = reference.Draw(7);
    ASSERT_EQ(Pick(seed), 0);
    EXPECT_EQ(program->run.CurrentRecord, static_cast<int32_t>(expected));
    EXPECT_FALSE(Recompiled());
  }
}

TEST_F(PickTest, OneRecordIsAlwaysPicked) {
  MakeDatabase(1);
  for (uint32_t seed = 0; seed < 50; ++seed) {
    ASSERT_EQ(Pick(seed * 7919), 0);
    EXPECT_EQ(program->run.CurrentRecord, 0);
  }
}

TEST_F(PickTest, EmptyDatabaseGivesRecordZero) {
  scratch.WriteFile("Test1.txt", "");
  ASSERT_EQ(Pick(12345), 0);
  EXPECT_EQ(Records(), 0);
  // CurrentRecord is 0 although the index holds no record 0 to read.
  EXPECT_EQ(program->run.CurrentRecord, 0);
}

}  // namespace
}  // namespace quipster
