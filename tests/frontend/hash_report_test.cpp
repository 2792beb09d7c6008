// The hash table's assertion report in Lumivex: the question box it shows,
// and what each of its answers does.
#include <cstdlib>
#include <ostream>
#include <string>

#include "frontend/hash_report.h"
#include "frontend/logfile.h"
#include "lumivex_fixture.h"
#include "quantize/hash.h"
#include "tests/quantize/hash_report_texts.h"

namespace {

class HashReportTest : public LumivexTest {
 protected:
  void SetUp() override {
    LumivexTest::SetUp();
    installHashReport();
  }
  void TearDown() override {
    hashSetAssertHandler(nullptr);
    LumivexTest::TearDown();
  }
};

struct BrokenCall {
  const char *name;
  int32_t (*call)();
  std::string text;
};

const BrokenCall kBrokenCalls[] = {
    {"insertIntoNoTable", [] { return hashInsert(nullptr, "key", nullptr); },
     std::string("hash:91\n") + kTableText},
    {"lookUpInNoTable", [] { return hashLookup(nullptr, "key", nullptr, nullptr); },
     std::string("hash:143\n") + kTableText},
    {"walkWithoutCallback",
     [] {
       HashTable *table = hashNew();
       const int32_t result = hashForEach(table, nullptr);
       hashFree(table);
       return result;
     },
     std::string("hash:180\n") + kForEachText},
    {"freeNoTable", [] { return hashFree(nullptr); }, std::string("hash:208\n") + kIndexText},
};

// Printed by name: gtest's byte dump would read the string's unused bytes.
void PrintTo(const BrokenCall &call, std::ostream *out) { *out << call.name; }

class BrokenCallTest : public HashReportTest, public ::testing::WithParamInterface<BrokenCall> {};

TEST_P(BrokenCallTest, AsksWhetherToEndAndContinuesOnRequest) {
  iupTestAnswerAlarm(2);
  EXPECT_EQ(GetParam().call(), 0);
  const auto seen = iupTestAlarms();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].title, "Assertion failed");
  EXPECT_EQ(seen[0].text, GetParam().text);
  EXPECT_EQ(seen[0].buttons, (std::vector<std::string>{"End program", "Continue"}));
  EXPECT_TRUE(seen[0].modal);
  EXPECT_EQ(seen[0].answer, 2);
  EXPECT_NE(iupTestDialog(), nullptr) << "the window stays";
}

INSTANTIATE_TEST_SUITE_P(
    Calls, BrokenCallTest, ::testing::ValuesIn(kBrokenCalls),
    [](const ::testing::TestParamInfo<BrokenCall> &info) { return std::string(info.param.name); });

TEST_F(HashReportTest, ClosingTheBoxContinues) {
  EXPECT_EQ(hashFree(nullptr), 0);  // unanswered: the driver closes the box
  ASSERT_EQ(iupTestAlarms().size(), 1u);
  EXPECT_EQ(iupTestAlarms()[0].answer, 0);
}

TEST_F(HashReportTest, AValidTableRaisesNoReport) {
  HashTable *table = hashNew();
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(hashInsert(table, "key", nullptr), 1);
  EXPECT_EQ(hashFree(table), 1);
  EXPECT_TRUE(iupTestAlarms().empty());
}

using HashReportDeathTest = HashReportTest;

TEST_F(HashReportDeathTest, EndProgramEndsWithStatusOneAndKeepsTheLog) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // GTK runs threads of its own
  // The child runs this test anew, from SetUp on, in a folder of its own:
  // it finds ours in its environment (not overwritten), so that its log
  // lands where this test can read it.
  setenv("HASH_REPORT_LOG_FOLDER", folder.c_str(), 0);
  EXPECT_EXIT(
      {
        logClose();
        std::system(("rm -rf '" + folder + "'").c_str());  // the child's own: no TearDown here
        if (chdir(std::getenv("HASH_REPORT_LOG_FOLDER")) != 0) std::_Exit(2);
        logOpen();
        logWrite("\n Orvanta RGB\n");
        iupTestAnswerAlarm(1);
        hashFree(nullptr);
        std::_Exit(3);  // not reached when the report ends the program
      },
      ::testing::ExitedWithCode(1), "");
  unsetenv("HASH_REPORT_LOG_FOLDER");
  EXPECT_EQ(log(), "\n Orvanta RGB\n") << "the log entry made before the report is kept";
}

}  // namespace
