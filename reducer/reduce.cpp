#include "reducer/reduce.h"

namespace {

// Every product of the conversions, tabulated per byte. A table entry is the
// very double the formula's product gives, and the sums are still taken in
// the formula's order, so the results are bit for bit those of the formulas.
struct Products {
  double yR[256], yG[256], yB[256];
  double cbR[256], cbG[256], cbB[256];
  double crR[256], crG[256], crB[256];
  // Back to RGB, indexed by the representative level (level - 128 first).
  double redCr[256], greenCb[256], greenCr[256], blueCb[256];
};

Products makeProducts() {
  Products p;
  for (int v = 0; v < 256; v++) {
    const double d = v;
    p.yR[v] = d * 0.299;
    p.yG[v] = d * 0.587;
    p.yB[v] = d * 0.114;
    p.cbR[v] = d * (-0.16874);
    p.cbG[v] = d * 0.33126;
    p.cbB[v] = d * 0.5;
    p.crR[v] = d * 0.5;
    p.crG[v] = d * 0.41869;
    p.crB[v] = d * 0.08131;
    const double offset = v - 128;
    p.redCr[v] = offset * 1.402;
    p.greenCb[v] = offset * 0.34414;
    p.greenCr[v] = offset * 0.71414;
    p.blueCb[v] = offset * 1.772;
  }
  return p;
}

const Products kProducts = makeProducts();

// Truncation toward zero, then the low 8 bits: -1 becomes 255, 256 becomes 0.
inline unsigned char lowByte(double value) {
  return static_cast<unsigned char>(static_cast<int32_t>(value) & 0xFF);
}

inline void convert(unsigned char r, unsigned char g, unsigned char b, unsigned char *y,
                    unsigned char *cr, unsigned char *cb) {
  const Products &p = kProducts;
  *y = lowByte(p.yR[r] + p.yG[g] + p.yB[b]);
  *cb = lowByte(p.cbR[r] - p.cbG[g] + p.cbB[b] + 128);
  *cr = lowByte(p.crR[r] - p.crG[g] - p.crB[b] + 128);
}

}  // namespace

void pixelToYCrCb(const Image *image, int32_t x, int32_t y, unsigned char *outY,
                  unsigned char *outCr, unsigned char *outCb) {
  convert(imageRed(image, x, y), imageGreen(image, x, y), imageBlue(image, x, y), outY, outCr,
          outCb);
}

void groupLevel(int32_t *runningSum, int32_t limit, int32_t count, unsigned char *entryLevel,
                unsigned char *currentLabel, int32_t level) {
  *runningSum += count;
  if (*runningSum > limit) {
    *currentLabel = static_cast<unsigned char>(level);
    *runningSum = 0;
  }
  *entryLevel = *currentLabel;
}

void pickGroupModes(LevelTable *table) {
  LevelEntry *e = table->entries;
  int first = 0;
  while (first < 256) {
    const unsigned char label = e[first].level;
    int end = first;
    int mode = first;
    int32_t best = 0;
    while (end < 256 && e[end].level == label) {
      if (e[end].count > best) {
        best = e[end].count;
        mode = end;
      }
      end++;
    }
    for (int level = first; level < end; level++) e[level].level = static_cast<unsigned char>(mode);
    first = end;
  }
}

Image *reduceImage(Image *image) {
  LevelTable tables[3];  // Y, Cr, Cb
  for (LevelTable &t : tables)
    for (LevelEntry &entry : t.entries) entry.count = 0;

  const int32_t width = imageWidth(image), height = imageHeight(image);
  const unsigned char *red = imageRedPlane(image);
  const unsigned char *green = imageGreenPlane(image);
  const unsigned char *blue = imageBluePlane(image);
  const int32_t total = height * width;
  for (int32_t i = 0; i < total; i++) {
    unsigned char y, cr, cb;
    convert(red[i], green[i], blue[i], &y, &cr, &cb);
    tables[0].entries[y].count++;
    tables[1].entries[cr].count++;
    tables[2].entries[cb].count++;
  }

  const int32_t limits[3] = {total / 8, total / 8, total / 4};
  int32_t sums[3] = {0, 0, 0};
  unsigned char labels[3] = {0, 0, 0};
  for (int32_t level = 0; level < 256; level++)
    for (int c = 0; c < 3; c++)
      groupLevel(&sums[c], limits[c], tables[c].entries[level].count,
                 &tables[c].entries[level].level, &labels[c], level);
  for (LevelTable &t : tables) pickGroupModes(&t);

  const Products &p = kProducts;
  unsigned char *outRed = imageRedPlane(image);
  unsigned char *outGreen = imageGreenPlane(image);
  unsigned char *outBlue = imageBluePlane(image);
  for (int32_t i = 0; i < total; i++) {
    unsigned char y, cr, cb;
    convert(outRed[i], outGreen[i], outBlue[i], &y, &cr, &cb);
    const unsigned char ry = tables[0].entries[y].level;
    const unsigned char rcr = tables[1].entries[cr].level;
    const unsigned char rcb = tables[2].entries[cb].level;
    const double dy = ry;
    outRed[i] = lowByte(dy + p.redCr[rcr]);
    outGreen[i] = lowByte(dy - p.greenCb[rcb] - p.greenCr[rcr]);
    outBlue[i] = lowByte(dy + p.blueCb[rcb]);
  }
  return image;
}
