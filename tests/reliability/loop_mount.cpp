/*
 * Builds a small, disposable file system at mountPoint_ inside a temporary folder: either a tmpfs
 * of the given size, or an image file formatted with mkfs.<type> and mounted through a loop
 * device. When a step fails, the constructor leaves mounted_ false and records the reason in
 * problem_, with toolMissing_ telling a missing program apart from a failed one. The destructor
 * unmounts, then looks for loop devices still backed by the image and reports each one as a test
 * failure before detaching it. fill is used once the file system is mounted, to use up its space
 * while leaving about room bytes free.
 */
#include "loop_mount.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

#include "system_tools.h"

namespace {

// The loop devices `losetup -a` lists as backed by `image`.
std::vector<std::string> devicesOf(const std::string &image) {
  // losetup -a prints one line per device, with the device name before the first colon and the
  // backing file in parentheses; a line is kept only when the image's path appears there.
  std::vector<std::string> devices;
  std::stringstream lines(runTool({"losetup", "-a"}).output);
  std::string line;
  while (std::getline(lines, line)) {
    const size_t colon = line.find(':');
    if (colon != std::string::npos && line.find("(" + image + ")") != std::string::npos)
      devices.push_back(line.substr(0, colon));
  }
  return devices;
}

// Loops over short writes; returns false on an error or on a write of zero bytes.
bool writeAll(int fd, const char *bytes, size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, bytes, size);
    if (n <= 0) return false;
    bytes += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

LoopMount::LoopMount(const std::string &type, int megabytes) {
  image_ = dir_.file("image");
  mountPoint_ = dir_.file("mnt");
  std::filesystem::create_directory(mountPoint_);
  // The owner gets full access, while group and others may only pass through the folder to reach
  // the mount point.
  std::filesystem::permissions(dir_.path, std::filesystem::perms::owner_all |
                                              std::filesystem::perms::group_exec |
                                              std::filesystem::perms::others_exec);
  if (type == "tmpfs") {
    toolMissing_ = findTool("mount").empty() || findTool("umount").empty();
    if (toolMissing_) {
      problem_ = "mount or umount is not installed";
      return;
    }
    const std::string size = "size=" + std::to_string(megabytes) + "m";
    ToolResult mount = runTool({"mount", "-t", "tmpfs", "-o", size, "tmpfs", mountPoint_});
    mounted_ = mount.exitStatus == 0;
    if (!mounted_) problem_ = "mount -t tmpfs failed: " + mount.output;
    return;
  }
  const std::string mkfs = "mkfs." + type;
  for (const char *tool : {mkfs.c_str(), "mount", "umount", "losetup"}) {
    if (findTool(tool).empty()) {
      toolMissing_ = true;
      problem_ = std::string(tool) + " is not installed";
      return;
    }
  }
  {
    const int fd = open(image_.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    // megabytes << 20 gives bytes, for example 64 gives 67108864; ftruncate sets the image's size
    // without writing data to it.
    const bool sized = fd >= 0 && ftruncate(fd, static_cast<off_t>(megabytes) << 20) == 0;
    if (fd >= 0) close(fd);
    if (!sized) {
      problem_ = "cannot make the image file";
      return;
    }
  }
  // btrfs is formatted with --mixed; every other type gets -q -F.
  const std::vector<std::string> make =
      type == "btrfs" ? std::vector<std::string>{mkfs, "-q", "--mixed", image_}
                      : std::vector<std::string>{mkfs, "-q", "-F", image_};
  ToolResult made = runTool(make);
  if (made.exitStatus != 0) {
    problem_ = mkfs + " failed: " + made.output;
    return;
  }
  // mount -o loop attaches the loop device itself, which is why the destructor looks devices up by
  // the image path.
  ToolResult mount = runTool({"mount", "-o", "loop", image_, mountPoint_});
  if (mount.exitStatus != 0) {
    problem_ = "mount -o loop failed: " + mount.output;
    return;
  }
  mounted_ = true;
}

LoopMount::~LoopMount() {
  if (mounted_) {
    ToolResult undone = runTool({"umount", mountPoint_});
    if (undone.exitStatus != 0) {
      ADD_FAILURE() << "umount " << mountPoint_ << " failed: " << undone.output;
      // Detached from the tree at least, so the folder can go.
      runTool({"umount", "-l", mountPoint_});
    }
  }
  // Without losetup no device can be listed, for example in a tmpfs setup that never needed it.
  if (findTool("losetup").empty()) return;
  // Any device still backed by the image after the unmount is reported as a failure and then
  // detached, so the image file can be removed.
  for (const std::string &device : devicesOf(image_)) {
    ADD_FAILURE() << device << " still attached to " << image_;
    runTool({"losetup", "-d", device});
  }
}

bool LoopMount::fill(long long room) {
  const std::string spare = mountPoint_ + "/spare";
  const std::string filler = mountPoint_ + "/filler";
  const std::string piece(4096, 'f');
  if (room > 0) {
    // The spare file is written and fsynced first, so that its room is allocated before the filler
    // takes the rest.
    const int fd = open(spare.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    const std::string bytes(static_cast<size_t>(room), 's');
    const bool ok = fd >= 0 && writeAll(fd, bytes.data(), bytes.size()) && fsync(fd) == 0;
    if (fd >= 0) close(fd);
    if (!ok) return false;
  }
  const int fd = open(filler.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool full = false;
  // Writes 4096-byte pieces until a write fails; the file system counts as full only when the
  // failure is ENOSPC.
  for (;;) {
    const ssize_t n = write(fd, piece.data(), piece.size());
    if (n < 0) {
      full = errno == ENOSPC;
      break;
    }
  }
  // Committed, so that what the file system counts as used is settled
  // before the spare goes (btrfs frees blocks only with a commit).
  syncfs(fd);
  close(fd);
  if (room > 0) {
    // Removing the spare file frees its room; syncfs on the mount makes the freed blocks count.
    // fill returns true only when the filler stopped on ENOSPC and the spare file was removed.
    if (unlink(spare.c_str()) != 0) return false;
    const int top = open(mountPoint_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (top >= 0) {
      syncfs(top);
      close(top);
    }
  }
  return full;
}
