/*
 * Writes the content by what the open found: a non-regular file takes the bytes at its position, a
 * file this run created is written and removed again on failure, and an existing file tries the
 * rename route first, then the in-place route. The file-size signal's disposition is set aside for
 * the whole call and restored only after the file is closed.
 */
#include "image/output/output_write.h"

#include <sys/stat.h>
#include <unistd.h>

#include "image/output/output_file.h"
#include "image/output/output_routes.h"
#include "image/output/write_signals.h"

namespace {

// A file this run created: a failure, or a terminating signal (from the
// moment of its creation), takes it away.
bool writeCreated(OutputFile *out, const OutputContent &content) {
  bool written = withinFileSizeLimit(content.length) && content.write(out->fd, 0, content.source);
  // An error that close reports also counts as a failed write, so the created file is removed.
  written = close(out->fd) == 0 && written;
  out->fd = -1;
  if (!written) outputRemoveCreated(*out);
  signalsStopRemoving();
  return written;
}

bool writeExisting(const OutputFile &out, const OutputContent &content) {
  if (!withinFileSizeLimit(content.length) || !outputSealsAllowWriting(out)) return false;
  int staged = -1;
  WriteOutcome outcome = replaceFile(out, content, &staged);
  // Content that replaceFile staged passes on to overwriteFile, which takes over the descriptor.
  if (outcome == WriteOutcome::NotReplaced) outcome = overwriteFile(out, content, staged);
  return outcome == WriteOutcome::Written;
}

}  // namespace

OutputResult outputWrite(const char *path, const OutputContent &content) {
  struct sigaction fileSize;
  signalsIgnoreFileSize(&fileSize);
  OutputFile out;
  const bool opened = outputOpen(path, &out);
  bool written = false;
  if (opened) {
    if (!S_ISREG(out.st.st_mode))
      written = content.write(out.fd, -1, content.source);
    else
      written = out.created ? writeCreated(&out, content) : writeExisting(out, content);
    written = outputClose(&out) && written;
  }
  signalsRestoreFileSize(&fileSize);
  if (!opened) return OutputResult::CannotOpen;
  return written ? OutputResult::Written : OutputResult::CannotWrite;
}
