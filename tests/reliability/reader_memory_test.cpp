// A regular file whose header claims far more pixels than the file holds
// must be refused before the claimed planes are allocated. Built once per
// image build. Peak virtual size is measured as well as peak resident size:
// planes that are allocated but never touched stay out of the resident set.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "image/ppm.h"
#include "support/temp_dir.h"

namespace {

const long long kLimitKiB = 64 * 1024;

struct Peaks {
  long long virtualKiB;   // VmPeak
  long long residentKiB;  // VmHWM
};

Peaks readPeaks() {
  Peaks peaks{-1, -1};
  std::ifstream status("/proc/self/status");
  std::string key;
  long long value;
  while (status >> key) {
    if (key == "VmPeak:" && status >> value) peaks.virtualKiB = value;
    else if (key == "VmHWM:" && status >> value) peaks.residentKiB = value;
  }
  return peaks;
}

struct Growth {
  bool gotImage;
  long long virtualKiB;
  long long residentKiB;
};

// Reads the file in a fresh child: a forked process starts its peaks at its
// current size, so earlier tests cannot hide the reader's allocation.
Growth readInChild(const std::string &path) {
  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    if (!std::freopen("/dev/null", "w", stdout)) _exit(2);
    const Peaks start = readPeaks();
    Image *image = imageReadPpm(path.c_str());
    const Peaks end = readPeaks();
    const Growth growth{image != nullptr, end.virtualKiB - start.virtualKiB,
                        end.residentKiB - start.residentKiB};
    imageDestroy(image);
    const bool sent = write(fds[1], &growth, sizeof growth) == sizeof growth;
    _exit(sent && start.virtualKiB >= 0 && start.residentKiB >= 0 ? 0 : 1);
  }
  close(fds[1]);
  Growth growth{};
  const bool received = read(fds[0], &growth, sizeof growth) == sizeof growth;
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(received && WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "the child could not measure its peaks";
  return growth;
}

struct Claim {
  const char *name;
  const char *size;  // the header's size line
  int fileBytes;
};

// Test names and failure messages show the case by its name.
void PrintTo(const Claim &c, std::ostream *os) { *os << c.name; }

class ReaderMemoryBound : public ::testing::TestWithParam<Claim> {};

TEST_P(ReaderMemoryBound, RefusesTheClaimWithoutAllocatingIt) {
  const Claim &claim = GetParam();
  TempDir folder;
  const std::string path = folder.file("claim.ppm");
  std::string bytes = std::string("P6\n") + claim.size + "\n255\n";
  bytes.resize(static_cast<size_t>(claim.fileBytes), '\x7f');
  writeFile(path, bytes);

  const Growth growth = readInChild(path);
  EXPECT_FALSE(growth.gotImage);
  EXPECT_LT(growth.virtualKiB, kLimitKiB) << "virtual size grew by " << growth.virtualKiB << " KiB";
  EXPECT_LT(growth.residentKiB, kLimitKiB) << "resident size grew by " << growth.residentKiB << " KiB";
}

const Claim kClaims[] = {
    {"Claims60000x30000In100Bytes", "60000 30000", 100},
    {"Claims46340x46340In1MiB", "46340 46340", 1 << 20},
    {"ClaimsOneRowOf2To31Minus1", "2147483647 1", 100},
    {"ClaimsOneColumnOf2To31Minus1", "1 2147483647", 100},
    {"ClaimsHeaderOnly", "20000 20000", 24},
};

INSTANTIATE_TEST_SUITE_P(Claims, ReaderMemoryBound, ::testing::ValuesIn(kClaims),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
