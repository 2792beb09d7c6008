// A small file system of a chosen kind for one test: an image file in a
// private folder, made with mkfs and mounted through a loop device. The
// destructor unmounts it and checks that no loop device of ours is left
// attached (one that is gets detached and fails the test). Needs root, and
// the tools of btrfs-progs, e2fsprogs and util-linux.
#ifndef TESTS_RELIABILITY_LOOP_MOUNT_H
#define TESTS_RELIABILITY_LOOP_MOUNT_H

#include <string>

#include "support/temp_dir.h"

class LoopMount {
 public:
  // `type` is "btrfs" (made with --mixed), "ext2" or "ext4", or "tmpfs" (no
  // image: a tmpfs of that size). When it cannot be made or mounted,
  // mounted() is false and problem() says why.
  LoopMount(const std::string &type, int megabytes);
  ~LoopMount();
  LoopMount(const LoopMount &) = delete;
  LoopMount &operator=(const LoopMount &) = delete;

  bool mounted() const { return mounted_; }
  bool toolMissing() const { return toolMissing_; }
  const std::string &problem() const { return problem_; }
  std::string path() const { return mountPoint_; }

  // Writes a filler file at the top of the mount in 4 KiB pieces until the
  // file system says ENOSPC, then frees `room` bytes that were set aside
  // first: exactly that much can still be written. False if the filler
  // never met ENOSPC.
  bool fill(long long room);

 private:
  TempDir dir_;
  std::string image_;
  std::string mountPoint_;
  bool mounted_ = false;
  bool toolMissing_ = false;
  std::string problem_;
};

#endif
