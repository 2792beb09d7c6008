// Files for the writer's new content, made in the folder of the file
// they are for, so that they lie on its file system. Unnamed where the file
// system allows it (O_TMPFILE), so that nothing is left if the run ends
// early; elsewhere under a free hidden name of fixed length, whatever the
// length of the target's name.
#ifndef IMAGE_OUTPUT_TEMP_FILE_H
#define IMAGE_OUTPUT_TEMP_FILE_H

struct TempFile {
  int fd = -1;
  char name[16] = "";  // empty while the file has no name
};

// A new file in `folder`, open for reading and writing, mode 0600 (or what a
// default ACL of the folder gives). A named one is removed if a terminating
// signal comes, until tempDiscard or tempRenameOver. False with errno set.
bool tempCreate(int folder, TempFile *temp);

// The same, but never left with a name: a named file is unlinked at once.
bool tempCreateUnnamed(int folder, TempFile *temp);

// Removes the file's name, if it has one, and with it the removal on
// signals; the file stays open.
void tempUnname(int folder, TempFile *temp);

// Gives the file a free name (if it has none) and renames it to `name`, with
// terminating signals held back meanwhile; false (and no name left) when
// the folder refuses either step.
bool tempRenameOver(int folder, TempFile *temp, const char *name);

// Closes the file and removes its name, if it still has one.
void tempDiscard(int folder, TempFile *temp);

#endif
