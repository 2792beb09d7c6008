// tervik writing its output wherever the name leads, run as a user runs it
// (nobody, when the tests run as root, unless a case says root). The path
// is opened as fopen "wb" opens it, so the kernel's rules hold: a link or
// file planted by another user in a sticky folder is refused under
// fs.protected_symlinks and fs.protected_regular, a chain of more links
// than the kernel follows is refused, a socket cannot be opened, and
// /dev/stdout, /dev/fd/N and /proc/self/fd/N reach the descriptor itself.
// A pipe gets the bytes directly; a new file is created as fopen creates it
// (umask, default ACL); the user's own file is replaced through a rename
// where that leaves it exactly what it was, and every other existing file
// is written in place, keeping its inode, links, owner, group, mode, ACL and
// other attributes. No run that fails changes a byte: not when the file
// size limit is below the new length, not on a full disk (a btrfs where
// every overwrite needs new blocks, an ext2 without fallocate, a file with
// holes). Each case checks the message, the exit status, the bytes against
// a run onto a new file, the file's owner, mode, inode and attributes, and
// that nothing else in the folders involved changed. Where a case says so,
// fopen_probe is asked on the same layout made again, and must agree.
//
// Every test here runs alone (a CTest resource lock): cases change kernel
// settings and mount file systems.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "folder_snapshot.h"
#include "hostile_files.h"
#include "loop_mount.h"
#include "run_limited.h"
#include "support/temp_dir.h"
#include "sysctl_guard.h"
#include "system_tools.h"
#include "time_line.h"

namespace {

const uid_t kNobody = 65534;
const uid_t kOtherUser = 1000;  // a user who owns nothing here but what a case plants

enum class Layout {
  NewFile,                 // no file of that name yet
  OwnFile,                 // the user's file in the user's folder
  ReadOnlyFolder,          // the user's file in a folder the user cannot write
  OthersFileStickyFolder,  // root's file, writable by all, in root's folder of mode 1777
  OthersFile,              // root's file, writable by others, in the user's folder
  TwoLinks,                // the user's file, also named by a second hard link
  DanglingLink,            // a link naming a file that does not exist yet
  EmptyPath,               // tervik IN ""
  PlantedLink,             // in root's folder of mode 1777, nobody's link to a root-only file
  PlantedFile,             // in root's folder of mode 1777, another user's file of mode 0666
  StandardOutput,          // "/dev/stdout", tervik's standard output a pipe
  DevFdPipe,               // "/dev/fd/3", descriptor 3 a pipe the test reads
  ProcFdPipe,              // "/proc/self/fd/3", the same
  ProcFdDeletedFile,       // "/proc/self/fd/3", descriptor 3 a file no folder names any more
  Socket,                  // the name of a Unix socket
  LinkChain,               // a chain of links that ends at tervik's own input
  BindMount,               // the user's a.ppm mounted over out.ppm (mount --bind)
  AppendOnlyFolder,        // the user's file in the user's folder marked append-only
  ProcFdMemfd,             // "/proc/self/fd/3", descriptor 3 the user's memfd, sealed
  OwnInput,                // the user's file, also tervik's input (tervik F F)
};

enum class Outcome {
  Replaced,            // a new file renamed over the old one
  InPlace,             // the same file (inode) holds the new content
  Written,             // the new content, all else kept; which way is the writer's choice
  Created,             // a new file at the path
  CreatedThroughLink,  // the file a dangling link names
  Delivered,           // into the descriptor the path names; no folder changes
  CannotOpen,
  CannotWrite,
};

enum class User {
  TheUser,  // nobody when the tests run as root, else whoever runs them
  Caller,   // whoever runs the tests
  Root,
};

enum class Disk { Temp, Btrfs, Ext2, Ext4, Tmpfs };

struct Setting {
  std::string old = "keep me\n";  // what an existing output holds
  long long holesTo = -1;         // then extended to this length without writing (a hole)
  long long fileSizeLimit = -1;   // below the new content's size: no room for it
  User user = User::TheUser;
  Disk disk = Disk::Temp;
  long long room = -1;  // the disk filled up to this many bytes; -1: not filled
  int side = 32;        // the input has side x side pixels
  const char *sysctl = nullptr;  // set to 1 for the case, e.g. "fs/protected_symlinks"
  int umask = -1;                // tervik's umask; -1: the test's own
  int links = 0;                 // the length of a LinkChain
  int nameLength = 0;            // bytes in the output's name; 0: "out.ppm"
  int pathLength = 0;            // bytes in the output's absolute path, through nested folders
  const char *fileAcl = nullptr;           // setfacl -m on the existing output
  const char *folderDefaultAcl = nullptr;  // setfacl -d -m on the output's folder
  bool userAttributes = false;             // user.* attributes on the existing output
  bool askFopen = false;  // fopen_probe, on the same layout made again, opens it iff tervik does
  bool withoutUnnamedFiles = false;  // tervik's O_TMPFILE fails, as on NFS or FAT
  int seals = 0;       // F_ADD_SEALS on a ProcFdMemfd
  int mode = -1;       // the mode of the user's existing output; -1: 0640
  int openFiles = -1;  // tervik's `ulimit -n`; -1: the test's own
};

struct OutputCase {
  const char *name;
  Layout layout;
  Outcome outcome;
  Setting with = {};
};

// On btrfs, the old file is longer than the 64 x 64 image (12301 bytes), so
// an overwrite needs no new length, only new blocks; 8 KiB are left free,
// enough for part of the new content.
const Setting kBtrfs = {.old = std::string(16384, 'x'), .disk = Disk::Btrfs, .side = 64};
const Setting kNearlyFullBtrfs = {
    .old = std::string(16384, 'x'), .disk = Disk::Btrfs, .room = 8192, .side = 64};
// On ext2, 8 KiB of data, then a hole up to 64 KiB: the first 8 KiB of the
// new content have their blocks, the rest would need new ones.
const Setting kExt2Holes = {
    .old = std::string(8192, 'x'), .holesTo = 65536, .disk = Disk::Ext2, .side = 64};
const Setting kFullExt2Holes = {
    .old = std::string(8192, 'x'), .holesTo = 65536, .disk = Disk::Ext2, .room = 0, .side = 64};
const char kNamedUserDefaultAcl[] = "u::rw,g::r,o::r,u:1000:rw";

const OutputCase kCases[] = {
    {"OwnFileIsReplaced", Layout::OwnFile, Outcome::Replaced},
    // Longer than the new content: the file is cut to the new length.
    {"FileInReadOnlyFolder", Layout::ReadOnlyFolder, Outcome::InPlace,
     {.old = std::string(5000, 'x')}},
    {"OthersFileInStickyFolder", Layout::OthersFileStickyFolder, Outcome::InPlace},
    {"OthersFileInWritableFolder", Layout::OthersFile, Outcome::InPlace},
    {"FileWithTwoLinks", Layout::TwoLinks, Outcome::InPlace},
    {"DanglingLink", Layout::DanglingLink, Outcome::CreatedThroughLink},
    {"EmptyPath", Layout::EmptyPath, Outcome::CannotOpen},

    // `ulimit -f` below the new length, SIGXFSZ at its default: refused
    // before a byte changes, on every route, and tervik is not killed.
    {"NoRoomInReadOnlyFolder", Layout::ReadOnlyFolder, Outcome::CannotWrite,
     {.fileSizeLimit = 1024}},
    {"NoRoomForOthersFile", Layout::OthersFile, Outcome::CannotWrite, {.fileSizeLimit = 1024}},
    {"NoRoomForFileWithTwoLinks", Layout::TwoLinks, Outcome::CannotWrite, {.fileSizeLimit = 1024}},
    {"NoRoomForOwnFile", Layout::OwnFile, Outcome::CannotWrite, {.fileSizeLimit = 1024}},
    {"NoRoomForNewFile", Layout::NewFile, Outcome::CannotWrite, {.fileSizeLimit = 1024}},

    // A link planted by another user in a sticky folder is refused, as
    // fopen refuses it, root's run included; so is a planted file.
    {"LinkPlantedInStickyFolder", Layout::PlantedLink, Outcome::CannotOpen,
     {.user = User::Root, .sysctl = "fs/protected_symlinks", .askFopen = true}},
    {"FilePlantedInStickyFolder", Layout::PlantedFile, Outcome::CannotOpen,
     {.sysctl = "fs/protected_regular", .askFopen = true}},
    {"FilePlantedInStickyFolderAsRoot", Layout::PlantedFile, Outcome::CannotOpen,
     {.user = User::Root, .sysctl = "fs/protected_regular", .askFopen = true}},

    // Descriptors: a pipe gets the bytes, a socket cannot be opened (ENXIO).
    {"StandardOutputPipe", Layout::StandardOutput, Outcome::Delivered,
     {.user = User::Caller, .askFopen = true}},
    {"DevFdPipe", Layout::DevFdPipe, Outcome::Delivered, {.user = User::Caller, .askFopen = true}},
    {"ProcSelfFdPipe", Layout::ProcFdPipe, Outcome::Delivered,
     {.user = User::Caller, .askFopen = true}},
    {"UnixSocket", Layout::Socket, Outcome::CannotOpen, {.user = User::Caller, .askFopen = true}},
    {"ProcSelfFdOfDeletedFile", Layout::ProcFdDeletedFile, Outcome::Delivered,
     {.old = std::string(5000, 'x'), .askFopen = true}},

    // More links than the kernel follows (40): ELOOP, the input untouched.
    {"ChainOf41Links", Layout::LinkChain, Outcome::CannotOpen, {.links = 41, .askFopen = true}},
    {"ChainOf45Links", Layout::LinkChain, Outcome::CannotOpen, {.links = 45, .askFopen = true}},

    // In place where the disk cannot take the new content, and beside it
    // the same layout with room.
    {"NoRoomOnBtrfsForFileWithTwoLinks", Layout::TwoLinks, Outcome::CannotWrite, kNearlyFullBtrfs},
    {"NoRoomOnBtrfsInReadOnlyFolder", Layout::ReadOnlyFolder, Outcome::CannotWrite,
     kNearlyFullBtrfs},
    {"BtrfsFileWithTwoLinks", Layout::TwoLinks, Outcome::InPlace, kBtrfs},
    {"NoRoomOnExt2ForFileWithHoles", Layout::TwoLinks, Outcome::CannotWrite, kFullExt2Holes},
    {"Ext2FileWithHoles", Layout::TwoLinks, Outcome::InPlace, kExt2Holes},

    // ACLs and other attributes stay exactly what they were.
    {"OwnFileWithAcl", Layout::OwnFile, Outcome::InPlace, {.fileAcl = "g::r--,u:1000:rw-,m::rw-"}},
    {"OwnFileInFolderWithDefaultAcl", Layout::OwnFile, Outcome::Written,
     {.folderDefaultAcl = kNamedUserDefaultAcl}},
    {"OwnFileWithUserAttributes", Layout::OwnFile, Outcome::Written, {.userAttributes = true}},
    // What fopen gives under umask 077: the default ACL applied to 0666.
    {"NewFileInFolderWithDefaultAcl", Layout::NewFile, Outcome::Created,
     {.umask = 077, .folderDefaultAcl = kNamedUserDefaultAcl}},

    // Names and paths as long as the kernel takes.
    {"NewFileWith255ByteName", Layout::NewFile, Outcome::Created,
     {.nameLength = 255, .askFopen = true}},
    {"NewFileWith248ByteName", Layout::NewFile, Outcome::Created,
     {.nameLength = 248, .askFopen = true}},
    {"NewFileAt4095BytePath", Layout::NewFile, Outcome::Created,
     {.pathLength = 4095, .askFopen = true}},
    {"OwnFileWith255ByteNameIsReplaced", Layout::OwnFile, Outcome::Replaced,
     {.nameLength = 255, .askFopen = true}},

    // Where the file system has no unnamed files, the new content goes to a
    // hidden file of its own name beside the target, gone afterwards.
    {"OwnFileWithoutUnnamedFiles", Layout::OwnFile, Outcome::Replaced,
     {.withoutUnnamedFiles = true}},
    {"BtrfsFileWithTwoLinksWithoutUnnamedFiles", Layout::TwoLinks, Outcome::InPlace,
     {.old = std::string(16384, 'x'), .disk = Disk::Btrfs, .side = 64,
      .withoutUnnamedFiles = true}},
    {"NoRoomOnBtrfsWithoutUnnamedFiles", Layout::TwoLinks, Outcome::CannotWrite,
     {.old = std::string(16384, 'x'), .disk = Disk::Btrfs, .room = 8192, .side = 64,
      .withoutUnnamedFiles = true}},

    // Where the rename cannot be made: EBUSY over a mount, EPERM in an
    // append-only folder.
    {"BindMountedFile", Layout::BindMount, Outcome::InPlace, {.askFopen = true}},
    {"OwnFileInAppendOnlyFolder", Layout::AppendOnlyFolder, Outcome::InPlace,
     {.disk = Disk::Ext4, .askFopen = true}},

    // A sealed memfd: fopen's O_TRUNC is refused (EPERM) under F_SEAL_SHRINK,
    // and a write that needs to grow or change it fails, leaving it as it was.
    {"MemfdSealedAgainstShrinking", Layout::ProcFdMemfd, Outcome::CannotOpen,
     {.old = std::string(5000, 'x'), .askFopen = true, .seals = F_SEAL_SHRINK}},
    {"MemfdSealedAgainstGrowing", Layout::ProcFdMemfd, Outcome::CannotWrite,
     {.old = std::string(1000, 'x'), .askFopen = true, .seals = F_SEAL_GROW}},
    {"MemfdSealedAgainstWriting", Layout::ProcFdMemfd, Outcome::CannotWrite,
     {.old = std::string(5000, 'x'), .askFopen = true, .seals = F_SEAL_WRITE}},

    // Room for the new content once, in the old file's own blocks (as long
    // as the 64 x 64 image, 12301 bytes), not for a second copy.
    {"OwnFileOnFullExt4", Layout::OwnFile, Outcome::Written,
     {.old = std::string(12301, 'x'), .disk = Disk::Ext4, .room = 0, .side = 64}},
    {"OwnInputOnFullTmpfs", Layout::OwnInput, Outcome::Written, {.disk = Disk::Tmpfs, .room = 0}},
    // `ulimit -f 100` above the new content but below the old file's length.
    {"FileWithTwoLinksCutUnderFileSizeLimit", Layout::TwoLinks, Outcome::InPlace,
     {.old = std::string(786432, 'x'), .fileSizeLimit = 102400, .disk = Disk::Ext2, .side = 64}},
    // `ulimit -n 4`: no descriptor left for the new file's folder.
    {"NoRoomForNewFileWithFewDescriptors", Layout::NewFile, Outcome::CannotWrite,
     {.disk = Disk::Ext4, .room = 0, .openFiles = 4}},
    {"NewFileWithFewDescriptors", Layout::NewFile, Outcome::Created, {.openFiles = 4}},
    // Setuid and setgid kept on the user's own file.
    {"OwnSetuidFileIsReplaced", Layout::OwnFile, Outcome::Replaced, {.mode = 04755}},
    {"OwnSetgidFileIsReplaced", Layout::OwnFile, Outcome::Replaced, {.mode = 02775}},
    {"OwnSetuidSetgidFileIsReplaced", Layout::OwnFile, Outcome::Replaced, {.mode = 06755}},
};

void PrintTo(const OutputCase &c, std::ostream *os) { *os << c.name; }

bool runningAsRoot() { return geteuid() == 0; }

bool ownedByOthers(Layout layout) {
  return layout == Layout::OthersFile || layout == Layout::OthersFileStickyFolder;
}

bool holdsExistingFile(Layout layout) {
  switch (layout) {
    case Layout::OwnFile:
    case Layout::ReadOnlyFolder:
    case Layout::OthersFileStickyFolder:
    case Layout::OthersFile:
    case Layout::TwoLinks:
    case Layout::OwnInput:
    case Layout::AppendOnlyFolder: return true;
    default: return false;
  }
}

// Why a case cannot be laid out without root; "" when it can.
std::string rootNeed(const OutputCase &c) {
  if (ownedByOthers(c.layout) || c.layout == Layout::PlantedLink || c.layout == Layout::PlantedFile)
    return "only root can lay out a file of another owner";
  if (c.with.sysctl) return std::string("only root can set ") + c.with.sysctl;
  if (c.with.disk != Disk::Temp || c.layout == Layout::BindMount) return "only root can mount";
  if (c.layout == Layout::AppendOnlyFolder) return "only root can mark a folder append-only";
  if (c.with.user == User::Root) return "the case is root's run";
  return "";
}

// The tools a case runs, by the package that brings them.
std::vector<std::pair<const char *, const char *>> toolsNeeded(const OutputCase &c) {
  std::vector<std::pair<const char *, const char *>> tools;
  if (c.with.fileAcl || c.with.folderDefaultAcl) tools.push_back({"setfacl", "acl"});
  if (c.layout == Layout::AppendOnlyFolder) tools.push_back({"chattr", "e2fsprogs"});
  if (c.layout == Layout::BindMount) tools.push_back({"mount", "util-linux"});
  return tools;
}

std::string expectedMessage(Outcome outcome, const std::string &out) {
  switch (outcome) {
    case Outcome::CannotOpen: return "\nN\xe3o foi possivel abrir o arquivo " + out + "\n";
    case Outcome::CannotWrite: return "\nNao foi possivel gravar o arquivo " + out + "\n";
    default: return "\nO " + out + " foi gerado com sucesso.\n";
  }
}

// Bytes compared without printing them: the sizes, and where they first differ.
::testing::AssertionResult sameBytes(const std::string &actual, const std::string &expected) {
  if (actual == expected) return ::testing::AssertionSuccess();
  size_t at = 0;
  while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) at++;
  return ::testing::AssertionFailure() << actual.size() << " bytes where " << expected.size()
                                       << " were expected, first different at byte " << at;
}

// The bytes of a file through a descriptor of it, from the start.
std::string readDescriptor(int fd) {
  std::string bytes;
  char buffer[4096];
  off_t at = 0;
  ssize_t n;
  while ((n = pread(fd, buffer, sizeof buffer, at)) > 0) {
    bytes.append(buffer, static_cast<size_t>(n));
    at += n;
  }
  return bytes;
}

// Where a case is laid out: its folder, a folder elsewhere, and the input
// a chain of links ends at.
struct Place {
  std::string root;
  std::string elsewhere;
  std::string input;
};

// A case laid out, ready for a run.
struct Laid {
  std::string out;      // the path tervik is given
  std::string outName;  // the output below the case's folder; "" when it is not there
  ChildLimits limits;   // with the descriptor the case passes
  std::function<void()> feed;
  std::shared_ptr<std::string> arrived = std::make_shared<std::string>();  // through a pipe
  int file = -1;  // the descriptor of a file no folder names
};

// Steps that undo what a case set up (mounts, flags, descriptors), last
// first, also when an assertion ended the test early.
struct UndoSteps {
  std::vector<std::function<void()>> steps;
  void add(std::function<void()> step) { steps.push_back(std::move(step)); }
  ~UndoSteps() {
    for (auto step = steps.rbegin(); step != steps.rend(); ++step) (*step)();
  }
};

class TervikOutput : public ::testing::TestWithParam<OutputCase> {
 protected:
  void SetUp() override {
    const OutputCase &c = GetParam();
    const std::string need = rootNeed(c);
    if (!need.empty() && !runningAsRoot()) GTEST_SKIP() << need;
    for (const auto &[tool, package] : toolsNeeded(c))
      if (findTool(tool).empty()) GTEST_SKIP() << tool << " is missing (package " << package << ")";
    if (c.with.sysctl) {
      guard_.emplace(c.with.sysctl, "1");
      ASSERT_TRUE(guard_->active()) << guard_->problem();
    }
    for (TempDir *dir : {&inputs_, &elsewhere_, &probeElsewhere_}) chmod(dir->path.c_str(), 0755);

    input_ = inputs_.file("in.ppm");
    writeFile(input_, "P6\n" + std::to_string(c.with.side) + " " + std::to_string(c.with.side) +
                          "\n255\n" + hostilePixels(3 * c.with.side * c.with.side));
    // The user may write the input: only the path's rules keep a chain of
    // links from reaching it.
    giveToUser(input_);
    // The output of a run onto a new file, for the bytes every case must match.
    const std::string fresh = inputs_.file("fresh.ppm");
    ASSERT_EQ(runLimited({TERVIK_PATH, input_, fresh}).exitStatus, 0);
    reference_ = readFile(fresh);
    std::filesystem::remove(fresh);

    place_ = {folder_.path.string(), elsewhere_.path.string(), input_};
    probePlace_ = {probeFolder_.path.string(), probeElsewhere_.path.string(),
                   probeElsewhere_.file("in.ppm")};
    if (c.with.disk != Disk::Temp) {
      const char *type = c.with.disk == Disk::Btrfs  ? "btrfs"
                         : c.with.disk == Disk::Ext2 ? "ext2"
                         : c.with.disk == Disk::Tmpfs ? "tmpfs"
                                                     : "ext4";
      mount_.emplace(type, c.with.disk == Disk::Btrfs ? 128 : 32);
      if (mount_->toolMissing()) GTEST_SKIP() << mount_->problem();
      ASSERT_TRUE(mount_->mounted()) << mount_->problem();
      // Names of one length, so that a path of a given length fits both.
      place_.root = mount_->path() + "/case";
      probePlace_.root = mount_->path() + "/copy";
      std::filesystem::create_directory(place_.root);
      std::filesystem::create_directory(probePlace_.root);
    }
    writeFile(probePlace_.input, readFile(input_));
    giveToUser(probePlace_.input);
  }

  long long userId() const {
    const OutputCase &c = GetParam();
    if (c.with.user == User::TheUser && runningAsRoot()) return kNobody;
    return geteuid();
  }

  gid_t userGroup() const {
    const OutputCase &c = GetParam();
    if (c.with.user == User::TheUser && runningAsRoot()) return kNobody;
    return getegid();
  }

  // What fopen gives the user's new file in a folder without default ACL:
  // mode 0666 less the umask, no attributes (bytes and inode left out).
  FileState newFileOfUser() const {
    const OutputCase &c = GetParam();
    const mode_t testMask = umask(0);
    umask(testMask);
    const mode_t mask = c.with.umask >= 0 ? static_cast<mode_t>(c.with.umask) : testMask;
    return FileState{"", static_cast<mode_t>(S_IFREG | (0666 & ~mask)),
                     static_cast<uid_t>(userId()), userGroup(), 0, {}};
  }

  // The case user's own file or folder.
  void giveToUser(const std::string &path) {
    if (runningAsRoot()) {
      ASSERT_EQ(lchown(path.c_str(), static_cast<uid_t>(userId()), userGroup()), 0) << path;
    }
  }

  void setAcl(const std::vector<std::string> &arguments) {
    std::vector<std::string> argv = {"setfacl"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const ToolResult r = runTool(argv);
    if (r.exitStatus != 0 && r.output.find("not supported") != std::string::npos)
      GTEST_SKIP() << "the file system refuses ACLs: " << r.output;
    ASSERT_EQ(r.exitStatus, 0) << r.output;
  }

  void mountOver(const std::string &what, const std::string &where) {
    const ToolResult r = runTool({"mount", "--bind", what, where});
    ASSERT_EQ(r.exitStatus, 0) << r.output;
    undo_.add([where] {
      const ToolResult u = runTool({"umount", where});
      EXPECT_EQ(u.exitStatus, 0) << u.output;
    });
  }

  // The output's name, and the nested folders a path of the asked length
  // needs (each at most 250 bytes long).
  std::string outputName(const OutputCase &c, const std::string &root) {
    if (c.with.nameLength > 0) return std::string(c.with.nameLength - 4, 'n') + ".ppm";
    if (c.with.pathLength == 0) return "out.ppm";
    const std::string file = "out.ppm";
    const long long left = c.with.pathLength - static_cast<long long>(root.size()) - 1 -
                           static_cast<long long>(file.size());
    EXPECT_GT(left, 1);
    const long long folders = (left + 250) / 251;
    std::string name;
    for (long long i = 0; i < folders; i++) {
      // Each "name/" piece, the remainder spread over the first ones.
      const long long piece = left / folders + (i < left % folders ? 1 : 0);
      name += std::string(static_cast<size_t>(piece - 1), 'd');
      std::filesystem::create_directory(root + "/" + name);
      giveToUser(root + "/" + name);
      name += "/";
    }
    return name + file;
  }

  // Lays out the case at `place`.
  void prepare(const OutputCase &c, const Place &place, Laid &laid) {
    const std::string folderPath = place.root;
    giveToUser(folderPath);
    chmod(folderPath.c_str(), 0755);
    undo_.add([folderPath] { chmod(folderPath.c_str(), 0755); });
    laid.outName = outputName(c, place.root);
    laid.out = place.root + "/" + laid.outName;
    if (c.with.pathLength > 0) {
      ASSERT_EQ(static_cast<int>(laid.out.size()), c.with.pathLength);
    }
    const std::string folder = std::filesystem::path(laid.out).parent_path().string();
    const std::string out = laid.out;

    switch (c.layout) {
      case Layout::NewFile: break;
      case Layout::EmptyPath:
        laid.out = laid.outName = "";
        return;
      case Layout::DanglingLink:
        ASSERT_EQ(symlink("made.ppm", out.c_str()), 0);
        giveToUser(out);
        break;
      case Layout::PlantedLink: {
        ASSERT_EQ(chown(folder.c_str(), 0, 0), 0);
        chmod(folder.c_str(), 01777);
        const std::string secret = place.elsewhere + "/root-only.ppm";
        writeFile(secret, "root only\n");
        ASSERT_EQ(chown(secret.c_str(), 0, 0), 0);
        chmod(secret.c_str(), 0600);
        ASSERT_EQ(symlink(secret.c_str(), out.c_str()), 0);
        ASSERT_EQ(lchown(out.c_str(), kNobody, kNobody), 0);
        break;
      }
      case Layout::PlantedFile:
        ASSERT_EQ(chown(folder.c_str(), 0, 0), 0);
        chmod(folder.c_str(), 01777);
        writeFile(out, c.with.old);
        ASSERT_EQ(lchown(out.c_str(), kOtherUser, kOtherUser), 0);
        chmod(out.c_str(), 0666);
        break;
      case Layout::StandardOutput:
        laid.out = "/dev/stdout";
        laid.outName = "";
        break;
      case Layout::DevFdPipe:
      case Layout::ProcFdPipe: {
        laid.out = c.layout == Layout::DevFdPipe ? "/dev/fd/3" : "/proc/self/fd/3";
        laid.outName = "";
        int fds[2];
        ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
        auto ends = std::make_shared<std::pair<int, int>>(fds[0], fds[1]);
        laid.limits.descriptor3 = fds[1];
        laid.feed = [ends, arrived = laid.arrived] {
          close(ends->second);  // the program holds the only writing end now
          ends->second = -1;
          char buffer[4096];
          ssize_t n;
          while ((n = read(ends->first, buffer, sizeof buffer)) > 0) arrived->append(buffer, n);
        };
        undo_.add([ends] {
          close(ends->first);
          if (ends->second >= 0) close(ends->second);
        });
        break;
      }
      case Layout::ProcFdDeletedFile: {
        laid.out = "/proc/self/fd/3";
        laid.outName = "";
        const std::string gone = folder + "/gone.ppm";
        laid.file = open(gone.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0640);
        ASSERT_GE(laid.file, 0);
        const int fd = laid.file;
        undo_.add([fd] { close(fd); });
        const std::string &old = c.with.old;
        ASSERT_EQ(write(fd, old.data(), old.size()), static_cast<ssize_t>(old.size()));
        giveToUser(gone);
        ASSERT_EQ(unlink(gone.c_str()), 0);
        laid.limits.descriptor3 = fd;
        break;
      }
      case Layout::ProcFdMemfd: {
        laid.out = "/proc/self/fd/3";
        laid.outName = "";
        laid.file = memfd_create("old.ppm", MFD_CLOEXEC | MFD_ALLOW_SEALING);
        ASSERT_GE(laid.file, 0) << std::strerror(errno);
        const int fd = laid.file;
        undo_.add([fd] { close(fd); });
        const std::string &old = c.with.old;
        ASSERT_EQ(write(fd, old.data(), old.size()), static_cast<ssize_t>(old.size()));
        if (runningAsRoot()) {
          ASSERT_EQ(fchown(fd, static_cast<uid_t>(userId()), userGroup()), 0);
        }
        ASSERT_EQ(fcntl(fd, F_ADD_SEALS, c.with.seals), 0) << std::strerror(errno);
        laid.limits.descriptor3 = fd;
        break;
      }
      case Layout::OwnInput:
        writeFile(out, readFile(place.input));
        giveToUser(out);
        chmod(out.c_str(), 0640);
        break;
      case Layout::Socket: {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(fd, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        ASSERT_LT(out.size(), sizeof address.sun_path);
        std::memcpy(address.sun_path, out.c_str(), out.size() + 1);
        const int bound = bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address);
        close(fd);
        ASSERT_EQ(bound, 0) << std::strerror(errno);
        break;
      }
      case Layout::LinkChain: {
        // out.ppm -> l1 -> ... -> l(n-1) -> the input: n links in all.
        for (int i = 0; i < c.with.links; i++) {
          const std::string name = i == 0 ? out : folder + "/l" + std::to_string(i);
          const std::string next =
              i + 1 == c.with.links ? place.input : "l" + std::to_string(i + 1);
          ASSERT_EQ(symlink(next.c_str(), name.c_str()), 0);
          giveToUser(name);
        }
        break;
      }
      case Layout::BindMount: {
        const std::string target = folder + "/a.ppm";
        writeFile(target, c.with.old);
        writeFile(out, "under the mount\n");
        for (const std::string &path : {target, out}) {
          giveToUser(path);
          chmod(path.c_str(), 0640);
        }
        mountOver(target, out);
        break;
      }
      default: {
        writeFile(out, c.with.old);
        if (c.with.holesTo >= 0) {
          ASSERT_EQ(truncate(out.c_str(), c.with.holesTo), 0);
        }
        if (ownedByOthers(c.layout)) {
          ASSERT_EQ(chown(out.c_str(), 0, 0), 0);
          chmod(out.c_str(), c.layout == Layout::OthersFile ? 0602 : 0666);
        } else {
          giveToUser(out);
          chmod(out.c_str(), c.with.mode >= 0 ? static_cast<mode_t>(c.with.mode) : 0640);
        }
        if (c.layout == Layout::TwoLinks) {
          ASSERT_EQ(link(out.c_str(), (folder + "/other.ppm").c_str()), 0);
        }
        if (c.layout == Layout::ReadOnlyFolder) chmod(folder.c_str(), 0555);
        if (c.layout == Layout::OthersFileStickyFolder) {
          ASSERT_EQ(chown(folder.c_str(), 0, 0), 0);
          chmod(folder.c_str(), 01777);
        }
        break;
      }
    }
    if (c.with.fileAcl) {
      setAcl({"-m", c.with.fileAcl, out});
      if (::testing::Test::IsSkipped() || HasFatalFailure()) return;
    }
    if (c.with.userAttributes) {
      for (const auto &[name, value] : kUserAttributes) {
        if (lsetxattr(out.c_str(), name, value, std::strlen(value), 0) != 0) {
          if (errno == ENOTSUP) GTEST_SKIP() << "the file system refuses user.* attributes";
          FAIL() << "setxattr " << name << ": " << std::strerror(errno);
        }
      }
    }
    if (c.with.folderDefaultAcl) {
      // Set once the output exists, so that only a file made from now on
      // gets entries from it.
      setAcl({"-d", "-m", c.with.folderDefaultAcl, folder});
      if (::testing::Test::IsSkipped() || HasFatalFailure()) return;
    }
    if (c.layout == Layout::AppendOnlyFolder) {
      const ToolResult r = runTool({"chattr", "+a", folder});
      ASSERT_EQ(r.exitStatus, 0) << r.output;
      undo_.add([folder] { runTool({"chattr", "-a", folder}); });
    }
  }

  // The program as the case's user runs it, in the case's folder.
  RunResult run(const std::string &program, const std::vector<std::string> &arguments,
                const Laid &laid, const std::string &folder) {
    const OutputCase &c = GetParam();
    ChildLimits limits = laid.limits;
    limits.fileSizeLimit = c.with.fileSizeLimit;
    limits.openFiles = c.with.openFiles;
    limits.umask = c.with.umask;
    limits.withoutUnnamedFiles = c.with.withoutUnnamedFiles;
    std::vector<std::string> argv = {program};
    if (c.with.user == User::TheUser && runningAsRoot()) {
      limits.asNobody = true;
      argv[0] = copyForOthers(program, binFolder_.path.string());
    }
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const std::filesystem::path start = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    const RunResult result = runLimited(argv, limits, laid.feed);
    std::filesystem::current_path(start);
    return result;
  }

  // The mode and attributes fopen gives a new file at `path`, from
  // fopen_probe run as tervik was.
  std::optional<FileState> fopenCreates(const std::string &path) {
    const RunResult probe = run(FOPEN_PROBE_PATH, {path}, Laid{}, place_.root);
    EXPECT_EQ(probe.exitStatus, 0) << "fopen could not create " << path;
    if (probe.exitStatus != 0) return std::nullopt;
    const std::string name = std::filesystem::path(path).filename().string();
    const auto entries = snapshotFolder(std::filesystem::path(path).parent_path().string());
    std::filesystem::remove(path);
    return entries.at(name);
  }

  static constexpr std::pair<const char *, const char *> kUserAttributes[] = {
      {"user.camera", "a note about the camera"}, {"user.rating", "5"}};

  TempDir inputs_;
  TempDir folder_;
  TempDir elsewhere_;
  TempDir probeFolder_;
  TempDir probeElsewhere_;
  TempDir binFolder_;
  std::string input_;
  std::string reference_;
  Place place_;
  Place probePlace_;
  std::optional<SysctlGuard> guard_;
  std::optional<LoopMount> mount_;
  UndoSteps undo_;  // last: runs before the mount, the settings and the folders go
};

TEST_P(TervikOutput, WritesWhereTheNameLeadsAndKeepsTheRest) {
  const OutputCase &c = GetParam();
  if (c.with.askFopen) {
    // fopen truncates: it is asked on a copy of the layout, as the same
    // user and under the same settings.
    Laid again;
    prepare(c, probePlace_, again);
    if (IsSkipped() || HasFatalFailure()) return;
    const RunResult probe = run(FOPEN_PROBE_PATH, {again.out}, again, probePlace_.root);
    EXPECT_EQ(probe.exitStatus, c.outcome == Outcome::CannotOpen ? 1 : 0)
        << "fopen " << (probe.exitStatus == 0 ? "opens " : "refuses ") << again.out;
  }
  Laid laid;
  prepare(c, place_, laid);
  if (IsSkipped() || HasFatalFailure()) return;
  if (c.with.room >= 0) {
    ASSERT_TRUE(mount_->fill(c.with.room)) << "the filler never met a full disk";
  }
  const std::vector<std::string> watched = {place_.root, inputs_.path.string(),
                                            elsewhere_.path.string()};
  std::vector<std::map<std::string, FileState>> before;
  for (const std::string &folder : watched) before.push_back(snapshotFolder(folder));
  if (holdsExistingFile(c.layout)) {
    ASSERT_EQ(before[0].count(laid.outName), 1u);
    ASSERT_EQ(before[0].at(laid.outName).attributes.count("system.posix_acl_access"),
              c.with.fileAcl ? 1u : 0u)
        << "the old file has an ACL exactly when the case gives it one";
  }

  struct stat memfdBefore {};
  if (c.layout == Layout::ProcFdMemfd) {
    ASSERT_EQ(fstat(laid.file, &memfdBefore), 0);
  }
  const std::string in = c.layout == Layout::OwnInput ? laid.out : input_;
  const RunResult r = run(TERVIK_PATH, {in, laid.out}, laid, place_.root);

  ASSERT_EQ(r.signal, 0) << "tervik died from signal " << r.signal;
  std::string printed = r.out;
  if (c.layout == Layout::StandardOutput) {
    // Standard output is buffered until the end: the image written to it comes first.
    const std::string image = printed.substr(0, reference_.size());
    EXPECT_TRUE(sameBytes(image, reference_)) << "the image, first on standard output";
    printed.erase(0, image.size());
  }
  const std::string message = expectedMessage(c.outcome, laid.out);
  ASSERT_GE(printed.size(), message.size()) << printed;
  EXPECT_EQ(printed.substr(0, message.size()), message);
  EXPECT_TRUE(isTimeLine(printed.substr(message.size()))) << printed.substr(message.size());
  const bool failed = c.outcome == Outcome::CannotOpen || c.outcome == Outcome::CannotWrite;
  EXPECT_EQ(r.exitStatus, failed ? 1 : 0);

  if (c.layout == Layout::DevFdPipe || c.layout == Layout::ProcFdPipe) {
    EXPECT_TRUE(sameBytes(*laid.arrived, reference_)) << "the image, through the pipe";
  }
  if (c.layout == Layout::ProcFdDeletedFile) {
    EXPECT_TRUE(sameBytes(readDescriptor(laid.file), reference_))
        << "the image, in the file itself";
    struct stat st {};
    ASSERT_EQ(fstat(laid.file, &st), 0);
    EXPECT_EQ(st.st_nlink, 0u) << "still named by no folder";
  }
  if (c.layout == Layout::ProcFdMemfd) {
    EXPECT_TRUE(sameBytes(readDescriptor(laid.file), failed ? c.with.old : reference_))
        << "the memfd's bytes, read through the test's own descriptor";
    struct stat st {};
    ASSERT_EQ(fstat(laid.file, &st), 0);
    EXPECT_EQ(st.st_mode, memfdBefore.st_mode);
    EXPECT_EQ(st.st_uid, memfdBefore.st_uid);
    EXPECT_EQ(st.st_gid, memfdBefore.st_gid);
    EXPECT_EQ(fcntl(laid.file, F_GET_SEALS), c.with.seals) << "the seals as they were";
  }

  std::vector<std::map<std::string, FileState>> after;
  for (const std::string &folder : watched) after.push_back(snapshotFolder(folder));
  auto expected = before;  // what the folders must hold now
  auto &files = expected[0];
  const auto &now = after[0];
  // A file that now exists with the new content, made by the user's run.
  auto madeByTheRun = [&](const std::string &name, const FileState &like) {
    ASSERT_EQ(now.count(name), 1u) << name << " was not made";
    files[name] = like;
    files[name].bytes = reference_;
    files[name].inode = now.at(name).inode;
  };
  switch (c.outcome) {
    case Outcome::Replaced:
    case Outcome::Written:
    case Outcome::InPlace: {
      std::set<std::string> changed = {laid.outName};
      if (c.layout == Layout::TwoLinks) changed.insert("other.ppm");
      if (c.layout == Layout::BindMount) changed.insert("a.ppm");
      for (const std::string &name : changed) files[name].bytes = reference_;
      ASSERT_EQ(now.count(laid.outName), 1u);
      if (c.outcome == Outcome::Replaced) {
        EXPECT_NE(now.at(laid.outName).inode, before[0].at(laid.outName).inode)
            << "a new file renamed over the old one";
      }
      if (c.outcome != Outcome::InPlace) files[laid.outName].inode = now.at(laid.outName).inode;
      break;
    }
    case Outcome::Created: {
      FileState like = newFileOfUser();
      if (c.with.folderDefaultAcl) {
        const auto byFopen = fopenCreates(
            (std::filesystem::path(place_.root) / laid.outName).parent_path().string() +
            "/probe.ppm");
        ASSERT_TRUE(byFopen.has_value());
        ASSERT_EQ(byFopen->attributes.count("system.posix_acl_access"), 1u)
            << "the folder's default ACL gives a new file entries";
        like = *byFopen;
      }
      madeByTheRun(laid.outName, like);
      break;
    }
    case Outcome::CreatedThroughLink: madeByTheRun("made.ppm", newFileOfUser()); break;
    default: break;
  }
  if (HasFatalFailure()) return;
  EXPECT_EQ(after[0], expected[0]) << "new content where the name leads, nothing else changed";
  EXPECT_EQ(after[1], expected[1]) << "the input and its folder stay as they were";
  EXPECT_EQ(after[2], expected[2]) << "a file elsewhere stays as it was";

}

INSTANTIATE_TEST_SUITE_P(Names, TervikOutput, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
