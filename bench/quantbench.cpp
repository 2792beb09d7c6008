// quantbench: times one operation of the quantization engine on PPM files
// read with Lumivex's reader, checks what it timed, and can write the result.
//
//   quantbench OP IN.ppm [IN2.ppm] [-o OUT.ppm] [-n RUNS] [--unchecked]
//
// Prints "OP WxH min MIN_S median MED_S" on standard error. Whole-image
// operations are checked pixel by pixel against their plain per-pixel rule
// after timing (--unchecked skips that, for repeated runs of a result
// already checked: the plain search takes seconds on a photo); measures
// print their value on standard output. Exit status
// 1 on a bad argument, an unreadable or unwritable file or a failed check.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "image/ppm.h"
#include "quantize/count_colors.h"
#include "quantize/error_measures.h"
#include "quantize/frequency_order.h"
#include "quantize/histogram.h"
#include "quantize/nearest.h"
#include "quantize/uniform.h"
#include "quantize/ycc.h"
#include "tests/quantize/plain_nearest.h"

namespace {

using Clock = std::chrono::steady_clock;

// One row of the table of operations. A whole-image operation sets
// `transform` (and `check`); a measure sets `measure` or `count`.
struct BenchOp {
  const char *name;
  // Number of PPM files the operation takes; parseArguments requires exactly this many.
  int inputs;
  Image *(*transform)(Image *source);
  // True when `result` is exactly what the plain rule gives for `source`.
  bool (*check)(Image *source, const Image *result);
  double (*measure)(Image *first, Image *second);  // printed "%.17g"
  long (*count)(Image *image);                     // printed as an integer
};

// What a plain rule returns for one pixel, compared channel by channel in everyPixel.
struct Rgb {
  unsigned char red, green, blue;
};

// Compares every pixel of `result` with `rule` applied to `source`.
template <typename Rule>
bool everyPixel(const Image *source, const Image *result, Rule rule) {
  // A size mismatch fails before any pixel is read, so the loops below never index past the
  // result's planes.
  if (imageWidth(result) != imageWidth(source) || imageHeight(result) != imageHeight(source))
    return false;
  for (int32_t y = 0; y < imageHeight(source); ++y)
    for (int32_t x = 0; x < imageWidth(source); ++x) {
      const Rgb want = rule(imageRed(source, x, y), imageGreen(source, x, y),
                            imageBlue(source, x, y));
      // The first differing pixel ends the scan; no count of differences is kept.
      if (want.red != imageRed(result, x, y) || want.green != imageGreen(result, x, y) ||
          want.blue != imageBlue(result, x, y))
        return false;
    }
  return true;
}

// Keeps the top three bits of red and green and the top two of blue: red 183 (0xB7) becomes 160
// (0xA0), and blue 183 becomes 128 (0x80).
bool checkUniformRgb(Image *source, const Image *result) {
  return everyPixel(source, result, [](unsigned char r, unsigned char g, unsigned char b) {
    return Rgb{static_cast<unsigned char>(r & 0xE0), static_cast<unsigned char>(g & 0xE0),
               static_cast<unsigned char>(b & 0xC0)};
  });
}

bool checkUniformYcc(Image *source, const Image *result) {
  return everyPixel(source, result, [](unsigned char r, unsigned char g, unsigned char b) {
    // The expected pixel is the packed byte unpacked again into red, green and blue.
    const unsigned char p = yccPack(r, g, b);
    return Rgb{yccPackedToRed(p), yccPackedToGreen(p), yccPackedToBlue(p)};
  });
}

bool checkRoundTrip(Image *source, const Image *result) {
  return everyPixel(source, result, [](unsigned char r, unsigned char g, unsigned char b) {
    // Converts to Y, Cb and Cr and straight back, with no quantization between, each argument
    // going where the conversion function takes it.
    const unsigned char y = rgbToY(r, g, b), cb = rgbToCb(r, g, b), cr = rgbToCr(r, g, b);
    return Rgb{yccToRed(y, cr, cb), yccToGreen(y, cr, cb), yccToBlue(y, cr, cb)};
  });
}

Image *runUniformRgb(Image *source) { return quantUniformRgb(source); }
Image *runUniformYcc(Image *source) { return quantUniformYcc(source); }
Image *runRoundTrip(Image *source) { return quantYccRoundTrip(source); }

// The front end's whole frequency-based command: build, sort, map, free.
const int32_t kPaletteSize = 256;

// Each call builds the histogram table afresh and frees it before returning, so every timed run
// includes building and sorting the table and leaves source without one.
Image *runFrequent(Image *source, bool ycc) {
  (ycc ? quantHistogramYcc : quantHistogramRgb)(source);
  quantSortColorTable(source, 1);
  Image *result = (ycc ? quantFrequentYcc : quantFrequentRgb)(source, kPaletteSize);
  // Freed even when the mapping returned null, so no run leaves a table on source.
  imageFreeColorTable(source);
  return result;
}

// runFrequent has freed the table, so the check rebuilds and sorts it the same way before
// plainFrequent uses it; the identity rule below then makes everyPixel an exact image comparison.
bool checkFrequent(Image *source, const Image *result, bool ycc) {
  (ycc ? quantHistogramYcc : quantHistogramRgb)(source);
  quantSortColorTable(source, 1);
  Image *plain = plainFrequent(source, kPaletteSize, ycc);
  imageFreeColorTable(source);
  // A null plain image counts as a mismatch; imageDestroy ignores the null below.
  bool same = plain != nullptr;
  if (same) {
    same = everyPixel(plain, result, [](unsigned char r, unsigned char g, unsigned char b) {
      return Rgb{r, g, b};
    });
  }
  imageDestroy(plain);
  return same;
}

Image *runFrequentRgb(Image *source) { return runFrequent(source, false); }
Image *runFrequentYcc(Image *source) { return runFrequent(source, true); }
bool checkFrequentRgb(Image *source, const Image *result) {
  return checkFrequent(source, result, false);
}
bool checkFrequentYcc(Image *source, const Image *result) {
  return checkFrequent(source, result, true);
}

double runErrorYcc(Image *first, Image *second) { return quantErrorYcc(first, second); }
double runErrorRgb(Image *first, Image *second) { return quantErrorRgb(first, second); }
long runCountColors(Image *image) { return quantCountColors(image); }

// Each entry sets either transform with check, or exactly one of measure and count.
const BenchOp kOps[] = {
    {"unif-rgb", 1, runUniformRgb, checkUniformRgb, nullptr, nullptr},
    {"unif-ycc", 1, runUniformYcc, checkUniformYcc, nullptr, nullptr},
    {"roundtrip", 1, runRoundTrip, checkRoundTrip, nullptr, nullptr},
    {"orv-rgb", 1, runFrequentRgb, checkFrequentRgb, nullptr, nullptr},
    {"orv-ycc", 1, runFrequentYcc, checkFrequentYcc, nullptr, nullptr},
    {"error", 2, nullptr, nullptr, runErrorYcc, nullptr},
    {"errrgb", 2, nullptr, nullptr, runErrorRgb, nullptr},
    {"count", 1, nullptr, nullptr, nullptr, runCountColors},
};

// Defaults: five runs, checking on, no output file.
struct Options {
  const BenchOp *op = nullptr;
  std::vector<const char *> inputs;
  const char *output = nullptr;
  int runs = 5;
  bool check = true;
};

void usage() {
  std::fprintf(stderr,
               "usage: quantbench OP IN.ppm [IN2.ppm] [-o OUT.ppm] [-n RUNS] [--unchecked]\nOP:");
  for (const BenchOp &op : kOps) std::fprintf(stderr, " %s", op.name);
  std::fprintf(stderr, "\n");
}

// Returns false so a caller can report and fail in one return statement.
bool fail(const std::string &message) {
  std::fprintf(stderr, "quantbench: %s\n", message.c_str());
  return false;
}

// Accepts only a whole decimal from 1 to 100000: an empty string, trailing text such as "12x",
// zero and negatives are refused, and strtol's clamping on overflow also lands outside the range.
bool parseRuns(const char *text, int *runs) {
  char *end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (*text == '\0' || *end != '\0' || value < 1 || value > 100000) return false;
  *runs = static_cast<int>(value);
  return true;
}

bool parseArguments(int argc, char **argv, Options *options) {
  if (argc < 2) return fail("no operation given");
  // The names are distinct, so at most one entry matches.
  for (const BenchOp &op : kOps)
    if (std::strcmp(argv[1], op.name) == 0) options->op = &op;
  if (!options->op) return fail(std::string("unknown operation ") + argv[1]);
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    // Both options take the next argument as their value, which the loop then skips.
    if (arg == "-o" || arg == "-n") {
      if (i + 1 == argc) return fail(arg + " needs a value");
      const char *value = argv[++i];
      if (arg == "-o") {
        options->output = value;
      } else if (!parseRuns(value, &options->runs)) {
        return fail(std::string("bad run count ") + value);
      }
    } else if (arg == "--unchecked") {
      options->check = false;
    } else if (arg.size() > 1 && arg[0] == '-') {
      return fail("unknown option " + arg);
    } else {
      options->inputs.push_back(argv[i]);
    }
  }
  // The file count is checked only after every argument is read, so files and options may come in
  // any order.
  if (static_cast<int>(options->inputs.size()) != options->op->inputs)
    return fail(std::string(options->op->name) + " takes " +
                std::to_string(options->op->inputs) + " input file(s)");
  // -o is allowed only for operations that produce an image.
  if (options->output && !options->op->transform)
    return fail(std::string("-o needs a whole-image operation, not ") + options->op->name);
  return true;
}

struct Timing {
  double min, median;
};

// Takes the vector by value and sorts the copy. With an even count the median averages the middle
// two: 0.1, 0.2, 0.3, 0.4 gives 0.25. parseRuns keeps at least one sample, so front and both
// indexes are valid.
Timing summarize(std::vector<double> seconds) {
  std::sort(seconds.begin(), seconds.end());
  const size_t n = seconds.size();
  const double median = n % 2 ? seconds[n / 2] : (seconds[n / 2 - 1] + seconds[n / 2]) / 2;
  return Timing{seconds.front(), median};
}

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Runs the operation `runs` times; `result` keeps the last image made.
bool runTransform(const Options &options, Image *source, std::vector<double> *seconds,
                  Image **result) {
  // Every run starts from the same source; each new result frees and replaces the previous one, so
  // only the last survives.
  for (int run = 0; run < options.runs; ++run) {
    const Clock::time_point start = Clock::now();
    // The clock stops right after the call, so freeing the previous result is not timed.
    Image *made = options.op->transform(source);
    seconds->push_back(secondsSince(start));
    // The failed run's sample is already stored, but the failure ends the command before any
    // timing is printed.
    if (!made) return fail("the operation returned no image");
    imageDestroy(*result);
    *result = made;
  }
  // Check and output both use the final run's image, after all timing is done.
  if (options.check && !options.op->check(source, *result)) return fail("the result differs from the plain rule");
  if (options.output && !imageWritePpm(*result, options.output))
    return fail(std::string("cannot write ") + options.output);
  return true;
}

bool runMeasure(const Options &options, Image *first, Image *second,
                std::vector<double> *seconds) {
  // Only the last run's value or count is printed, since every run measures the same inputs.
  double value = 0;
  long count = 0;
  for (int run = 0; run < options.runs; ++run) {
    const Clock::time_point start = Clock::now();
    // The measure pointer decides between the two kinds; count entries leave it null.
    if (options.op->measure) value = options.op->measure(first, second);
    else count = options.op->count(first);
    seconds->push_back(secondsSince(start));
  }
  if (options.op->measure) std::printf("%.17g\n", value);
  else std::printf("%ld\n", count);
  return true;
}

bool run(const Options &options) {
  std::vector<Image *> images;
  bool ok = true;
  // Reading stops at the first unreadable file; the images read so far are still freed at the end.
  for (const char *path : options.inputs) {
    Image *image = imageReadPpm(path);
    if (!image) {
      ok = fail(std::string("cannot read ") + path);
      break;
    }
    images.push_back(image);
  }
  std::vector<double> seconds;
  Image *result = nullptr;
  if (ok) {
    // A one-input measure gets null as its second image.
    ok = options.op->transform
             ? runTransform(options, images[0], &seconds, &result)
             : runMeasure(options, images[0], images.size() > 1 ? images[1] : nullptr, &seconds);
  }
  if (ok) {
    // The size printed is that of the first input, also for two-file measures.
    const Timing timing = summarize(seconds);
    std::fprintf(stderr, "%s %dx%d min %.6f median %.6f\n", options.op->name,
                 imageWidth(images[0]), imageHeight(images[0]), timing.min, timing.median);
  }
  // result stays null for measures and when the first run failed; imageDestroy ignores null.
  imageDestroy(result);
  for (Image *image : images) imageDestroy(image);
  return ok;
}

}  // namespace

// parseArguments prints its specific message first, and the usage text follows it.
int main(int argc, char **argv) {
  Options options;
  if (!parseArguments(argc, argv, &options)) {
    usage();
    return 1;
  }
  return run(options) ? 0 : 1;
}
