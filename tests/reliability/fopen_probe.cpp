// fopen_probe PATH: opens PATH as the C library opens an output,
// fopen(PATH, "wb"), and says by its exit status whether that worked: 0 if
// it opened, 1 if not. The tests lay out a case again and ask it, so that
// tervik is held to what fopen would have done there.
#include <cstdio>

int main(int argc, char *argv[]) {
  if (argc != 2) return 2;
  FILE *file = std::fopen(argv[1], "wb");
  if (!file) return 1;
  std::fclose(file);
  return 0;
}
