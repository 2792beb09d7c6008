// The hash table's precondition checks: which report each broken call
// raises, that a continued call returns 0 and changes nothing, and how the
// default reporter behaves with and without a terminal.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <functional>
#include <string>

#include "hash_report_texts.h"
#include "hash_test_support.h"

namespace {

// A callback that always returns 1, so hashForEach gets a valid callback and only the table's own
// clauses can fail.
int32_t countCalls(const char *, int32_t, int32_t) { return 1; }

using Operation = std::function<int32_t(HashTable *)>;

// Pairs each operation with the expression text and line its report must carry. checksIndex marks
// the operations whose check includes hash->index, which are the ones given kIndexText or
// kForEachText.
struct OperationCase {
  const char *name;
  Operation call;
  const char *text;
  int line;
  bool checksIndex;
};

// Order matters: NullCallbackIsReported reads hashForEach as element 2. hashForEach has its own
// text because its check adds the callback clause.
const OperationCase kOperations[] = {
    {"hashInsert", [](HashTable *h) { return hashInsert(h, "abc", nullptr); }, kTableText, 91,
     false},
    {"hashLookup", [](HashTable *h) { return hashLookup(h, "abc", nullptr, nullptr); }, kTableText,
     143, false},
    {"hashForEach", [](HashTable *h) { return hashForEach(h, countCalls); }, kForEachText, 180,
     true},
    {"hashFree", [](HashTable *h) { return hashFree(h); }, kIndexText, 208, true},
    {"hashGrow", [](HashTable *h) { return hashGrow(h); }, kIndexText, 264, true},
};

// Each entry breaks one clause of the precondition on a copied table record.
struct Breakage {
  const char *name;
  void (*apply)(HashTable &);
  bool indexOnly;  // only the operations that check the index see it
};

const Breakage kBreakages[] = {
    {"size zero", [](HashTable &h) { h.size = 0; }, false},
    {"size negative", [](HashTable &h) { h.size = -7; }, false},
    {"used negative", [](HashTable &h) { h.used = -1; }, false},
    {"no slot array", [](HashTable &h) { h.table = nullptr; }, false},
    {"no index", [](HashTable &h) { h.index = nullptr; }, true},
};

// ASSERT_EQ on the count returns from the helper before reports[0] is read, so an empty list
// cannot be indexed.
void expectOneReport(const OperationCase &op) {
  const auto &reports = CapturedAssertions::reports();
  ASSERT_EQ(reports.size(), 1u) << op.name;
  EXPECT_EQ(reports[0].expression, op.text) << op.name;
  EXPECT_EQ(reports[0].source, "hash") << op.name;
  EXPECT_EQ(reports[0].line, op.line) << op.name;
}

TEST(HashReportTest, NullTableIsReportedWithTheOperationsLine) {
  for (const OperationCase &op : kOperations) {
    // A fresh guard for each operation clears the shared list, so each operation's single report
    // is counted on its own.
    CapturedAssertions captured;
    EXPECT_EQ(op.call(nullptr), 0) << op.name;
    expectOneReport(op);
  }
}

// A broken copy of a real table's record: the call must give 0 after the
// report and leave the real table (whose arrays it shares) alone.
TEST(HashReportTest, BrokenTableIsReportedAndLeftAlone) {
  for (const OperationCase &op : kOperations) {
    for (const Breakage &breakage : kBreakages) {
      if (breakage.indexOnly && !op.checksIndex) {
        continue;
      }
      // expectOneReport only names the operation, so the trace adds the breakage to every failure
      // inside this iteration.
      SCOPED_TRACE(std::string(op.name) + ", " + breakage.name);
      HashTable *real = hashNew();
      ASSERT_EQ(hashInsert(real, "kept", nullptr), 1);
      // A shallow copy: broken shares the slot and index arrays with real. Any write or release
      // made through it would show in the checks on real below.
      HashTable broken = *real;
      breakage.apply(broken);
      {
        // The guard ends at the closing brace, so the checks on real below run with the earlier
        // reporter back in place.
        CapturedAssertions captured;
        EXPECT_EQ(op.call(&broken), 0);
        expectOneReport(op);
      }
      EXPECT_EQ(real->used, 1);
      // Seven is the size of a new table, and one key does not make it grow.
      EXPECT_EQ(real->size, 7);
      int32_t count = 0;
      // A lookup of an absent key still succeeds, with a count of 0. A count of 0 here shows that
      // the broken call inserted nothing.
      EXPECT_EQ(hashLookup(real, "abc", &count, nullptr), 1);
      EXPECT_EQ(count, 0) << "nothing was inserted";
      EXPECT_EQ(hashLookup(real, "kept", &count, nullptr), 1);
      EXPECT_EQ(count, 1);
      EXPECT_EQ(hashFree(real), 1);  // a double release would show in the sanitizer build
    }
  }
}

// The table is valid, so only the callback clause fails. The report carries hashForEach's text and
// line.
TEST(HashReportTest, NullCallbackIsReported) {
  CapturedAssertions captured;
  HashTable *hash = hashNew();
  EXPECT_EQ(hashForEach(hash, nullptr), 0);
  expectOneReport(kOperations[2]);
  EXPECT_EQ(hashFree(hash), 1);
}

TEST(HashReportTest, ValidCallsRaiseNoReport) {
  CapturedAssertions captured;
  HashTable *hash = hashNew();
  EXPECT_EQ(hashInsert(hash, "a", nullptr), 1);
  EXPECT_EQ(hashLookup(hash, "a", nullptr, nullptr), 1);
  EXPECT_EQ(hashForEach(hash, countCalls), 1);
  EXPECT_EQ(hashGrow(hash), 1);
  EXPECT_EQ(hashFree(hash), 1);
  EXPECT_TRUE(CapturedAssertions::reports().empty());
}

// The death-test matcher takes a POSIX extended regular expression.
std::string escapedForRegex(const std::string &text) {
  std::string escaped;
  for (const char c : text) {
    // Each POSIX ERE metacharacter gets a backslash. For example, "(hash->size > 0)" becomes
    // "\(hash->size > 0\)", and '&', '-' and '>' pass through as they are.
    if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) {
      escaped += '\\';
    }
    escaped += c;
  }
  return escaped;
}

// A handler returning false asks the table to end the program instead of going on.
bool refuseToContinue(const char *, const char *, int) { return false; }

// The empty pattern accepts any output. Reaching exit(0) is a normal exit, which fails the death
// test.
TEST(HashReportDeathTest, ChoosingToEndStopsTheProgram) {
  EXPECT_DEATH(
      {
        hashSetAssertHandler(refuseToContinue);
        hashFree(nullptr);
        std::exit(0);  // not reached when the choice is honoured
      },
      "");
}

TEST(HashReportDeathTest, DefaultReporterWritesToStandardErrorAndContinuesWithoutATerminal) {
  // With standard input on /dev/null there is no terminal to ask, so the default reporter prints
  // to standard error and the call returns 0. Exit 2 marks a failed redirection, and exit 1 marks
  // a wrong result.
  EXPECT_EXIT(
      {
        if (std::freopen("/dev/null", "r", stdin) == nullptr) {
          std::exit(2);
        }
        hashSetAssertHandler(nullptr);
        const int32_t result = hashFree(nullptr);
        std::exit(result == 0 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0),
      escapedForRegex(std::string("Assertion failed: ") + kIndexText + ", file hash, line 208\n"));
}

// Runs hashInsert(nullptr, ...) in a child whose standard input is a pseudo
// terminal, answers the prompt with `answers`, and returns the wait status.
// The child exits with 40 + the insert's result when it goes on.
int answerOnTerminal(const std::string &answers, std::string &screen) {
  int master = -1;
  // forkpty makes a pseudo terminal the child's standard streams. master is the parent's end,
  // which reads the prompt and writes the answers.
  const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  if (pid == 0) {
    hashSetAssertHandler(nullptr);
    const int32_t result = hashInsert(nullptr, "abc", nullptr);
    // _exit leaves the forked copy without running the test process's exit handlers. A result of 0
    // gives status 40; an abort gives a signal instead.
    _exit(40 + result);
  }
  if (pid < 0) {
    ADD_FAILURE() << "forkpty failed";
    return -1;
  }
  // sent counts the bytes of answers already written, and prompts counts the prompts already
  // answered.
  std::size_t sent = 0;
  std::size_t prompts = 0;
  for (;;) {
    pollfd readable{master, POLLIN, 0};
    // After 10 seconds of silence the child is killed so waitpid below cannot hang.
    if (poll(&readable, 1, 10000) <= 0) {
      ADD_FAILURE() << "no output from the child; screen so far: " << screen;
      kill(pid, SIGKILL);
      break;
    }
    char buffer[256];
    const ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) {
      break;  // the child has gone and closed its side
    }
    screen.append(buffer, static_cast<std::size_t>(n));
    // Answer one line per prompt shown.
    std::size_t shown = 0;
    // Prompts are recounted over the whole screen after each read. A prompt split across two reads
    // therefore counts once it is complete.
    for (std::size_t at = screen.find("[e/c]"); at != std::string::npos;
         at = screen.find("[e/c]", at + 1)) {
      ++shown;
    }
    while (prompts < shown && sent < answers.size()) {
      // Each answer runs through its newline. With "maybe\nC\n", the first line is "maybe\n" (end
      // 6) and the second is "C\n".
      const std::size_t end = answers.find('\n', sent) + 1;
      const std::string line = answers.substr(sent, end - sent);
      EXPECT_EQ(write(master, line.data(), line.size()), static_cast<ssize_t>(line.size()));
      sent = end;
      ++prompts;
    }
  }
  int status = 0;
  waitpid(pid, &status, 0);
  close(master);
  return status;
}

TEST(HashReportTerminalTest, AnswerContinueReturnsZero) {
  std::string screen;
  // Continuing makes the insert return 0, so the child exits with 40 + 0.
  const int status = answerOnTerminal("c\n", screen);
  ASSERT_TRUE(WIFEXITED(status)) << screen;
  EXPECT_EQ(WEXITSTATUS(status), 40) << screen;
  EXPECT_NE(screen.find(std::string("Assertion failed: ") + kTableText + ", file hash, line 91"),
            std::string::npos)
      << screen;
}

// Answering "e" ends the child by SIGABRT rather than by an exit.
TEST(HashReportTerminalTest, AnswerEndAbortsTheProgram) {
  std::string screen;
  const int status = answerOnTerminal("e\n", screen);
  ASSERT_TRUE(WIFSIGNALED(status)) << screen;
  EXPECT_EQ(WTERMSIG(status), SIGABRT);
}

TEST(HashReportTerminalTest, UnclearAnswerAsksAgain) {
  std::string screen;
  // "maybe" is neither answer, so the prompt repeats. The uppercase "C" is then taken as continue.
  const int status = answerOnTerminal("maybe\nC\n", screen);
  ASSERT_TRUE(WIFEXITED(status)) << screen;
  EXPECT_EQ(WEXITSTATUS(status), 40);
  const std::size_t first = screen.find("[e/c]");
  ASSERT_NE(first, std::string::npos) << screen;
  EXPECT_NE(screen.find("[e/c]", first + 1), std::string::npos) << "asked twice: " << screen;
}

}  // namespace
