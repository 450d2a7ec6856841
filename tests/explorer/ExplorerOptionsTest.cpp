// The explorer's command line and the tools' option values: a table of odd
// input, and random input that must never crash the parsers.
#include <gtest/gtest.h>

#include <random>

#include "Batch.h"
#include "ExplorerOptions.h"

namespace {

// Each row gives ParseExplorerArguments one argument list and states the File, the number of Maps,
// the Design flag and how Problem must begin. A row with a problem still checks the fields filled
// before it, so "--maps" with a missing folder still counts one entry in Maps.
TEST(ExplorerOptions, TableOfCommandLines) {
  struct Row {
    std::vector<std::string> arguments;
    std::string file;
    size_t maps;
    bool design;
    std::string problem;  // start of the problem, empty for none
  };
  // After "--" an argument beginning with '-' is taken as the file, and "-" alone is a file name,
  // not an option. An empty argument is a problem of its own, not a missing FILE.
  const Row rows[] = {
      {{"ship.3ds"}, "ship.3ds", 0, false, ""},
      {{"ship.3ds", "--design"}, "ship.3ds", 0, true, ""},
      {{"--maps", ".", "ship.3ds", "--maps", "/"}, "ship.3ds", 2, false, ""},
      {{"--", "-odd.3ds"}, "-odd.3ds", 0, false, ""},
      {{"-"}, "-", 0, false, ""},
      {{}, "", 0, false, "no FILE given"},
      {{"--design"}, "", 0, true, "no FILE given"},
      {{"a.3ds", "b.3ds"}, "a.3ds", 0, false, "one FILE only"},
      {{""}, "", 0, false, "FILE is an empty name"},
      {{"a.3ds", "--maps"}, "a.3ds", 0, false, "--maps needs a folder"},
      {{"a.3ds", "--maps", ""}, "a.3ds", 1, false, "--maps : no such folder"},
      {{"a.3ds", "--maps", "/no/such/folder"}, "a.3ds", 1, false, "--maps /no/such/folder: no such folder"},
      {{"a.3ds", "--fast"}, "a.3ds", 0, false, "unknown option --fast"},
      {{"a.3ds", "-x"}, "a.3ds", 0, false, "unknown option -x"},
  };
  for (const Row& row : rows) {
    // Prints the argument list beside any failure so the failing row can be told apart.
    SCOPED_TRACE(::testing::PrintToString(row.arguments));
    const TExplorerOptions options = ParseExplorerArguments(row.arguments);
    EXPECT_EQ(options.File, row.file);
    EXPECT_EQ(options.Maps.size(), row.maps);
    EXPECT_EQ(options.Design, row.design);
    // rfind(prefix, 0) == 0 means Problem begins with row.problem. An empty row.problem always
    // passes here, so the next check demands that Problem is empty exactly when no problem is
    // expected.
    EXPECT_EQ(options.Problem.rfind(row.problem, 0), 0u) << options.Problem;
    EXPECT_EQ(options.Problem.empty(), row.problem.empty()) << options.Problem;
  }
  // --help sets Help without a problem even though no FILE is given, unlike the row with no
  // arguments.
  EXPECT_TRUE(ParseExplorerArguments({"--help"}).Help);
  EXPECT_TRUE(ParseExplorerArguments({"--help"}).Problem.empty());
  EXPECT_TRUE(ParseExplorerArguments({"--version"}).Version);
}

TEST(ToolOptionValues, SizesPairsAndCounts) {
  int w = 7, h = 7;
  // ParseSize takes "WxH", or one number for a square, each side from 1 to the given limit.
  EXPECT_TRUE(batch::ParseSize("256x128", 16384, w, h));
  EXPECT_EQ(w, 256);
  EXPECT_EQ(h, 128);
  EXPECT_TRUE(batch::ParseSize("96", 16384, w, h));  // a square
  EXPECT_EQ(w, 96);
  EXPECT_EQ(h, 96);
  // Sets a known 256x128 again after the square, so the check after the failures shows they wrote
  // nothing.
  EXPECT_TRUE(batch::ParseSize("256x128", 16384, w, h));
  // Rejected: a zero or missing side, a side over 16384, signs, spaces, an upper-case X, three
  // parts and a number too large for int.
  for (const char* bad : {"0x0", "0x5", "5x0", "x5", "5x", "0", "16385", "", "-5x5", "5x-5", "5x5x5", "16385x1", " 5x5",
                          "5x5 ", "5X5", "+5x5", "99999999999x1"}) {
    EXPECT_FALSE(batch::ParseSize(bad, 16384, w, h)) << bad;
  }
  EXPECT_EQ(w, 256);  // untouched by the failures

  double a = 0, b = 0;
  EXPECT_TRUE(batch::ParsePair("30,-12.5", a, b));
  EXPECT_DOUBLE_EQ(a, 30);
  EXPECT_DOUBLE_EQ(b, -12.5);
  // Besides bad shapes, values that are not finite are rejected, including "1e999", which is too
  // large for a double.
  for (const char* bad : {"abc", "10", "1,2,3", ",", "1,", ",1", "nan,0", "inf,0", "1e999,0", "1 ,2", "1;2", ""}) {
    EXPECT_FALSE(batch::ParsePair(bad, a, b)) << bad;
  }

  int n = 3;
  EXPECT_TRUE(batch::ParseInt("8", 1, 256, n));
  EXPECT_EQ(n, 8);
  // Both bounds count: 1 and 256 pass, 0 and 257 fail, and any trailing text such as a space
  // fails.
  for (const char* bad : {"0", "257", "-1", "1.5", "two", "", "8 "}) EXPECT_FALSE(batch::ParseInt(bad, 1, 256, n)) << bad;
  EXPECT_GE(batch::ProcessorCount(), 1);
}

TEST(ToolOptionValues, FileUrisNameLocalPaths) {
  const std::pair<const char*, const char*> rows[] = {
      {"/home/me/ship.3ds", "/home/me/ship.3ds"},
      {"relative/ship.3ds", "relative/ship.3ds"},
      {"file:///home/me/ship.3ds", "/home/me/ship.3ds"},
      {"FILE:///home/me/ship.3ds", "/home/me/ship.3ds"},
      {"file://localhost/home/me/my%20ship%2B.3ds", "/home/me/my ship+.3ds"},
      {"file:///home/me/%C3%A9t%C3%A9.3DS", "/home/me/\xC3\xA9t\xC3\xA9.3DS"},
      {"file:///a.3ds?x=1#frag", "/a.3ds"},
      {"file://server/share/a.3ds", ""},
      {"file://", ""},
      {"file:///a%2", ""},
      {"file:///a%zz.3ds", ""},
      {"file:///a%00.3ds", ""},
  };
  for (const auto& [uri, path] : rows) EXPECT_EQ(batch::PathFromUri(uri), path) << uri;
}

TEST(ToolOptionValues, OutputNamesStayUniqueWhateverTheLetterCase) {
  // Clashes ignore letter case but keep each name's own case: SHIP becomes SHIP-3. "ship-2"
  // clashes with the generated ship-2 and gets ship-2-2. ".3ds" is kept whole as the stem.
  const std::vector<std::string> names =
      batch::OutputNames({"a/ship.3ds", "b/ship.3ds", "c/SHIP.3DS", "ship-2.3ds", "noext", ".3ds"}, "out", ".png");
  EXPECT_EQ(names, (std::vector<std::string>{"out/ship.png", "out/ship-2.png", "out/SHIP-3.png", "out/ship-2-2.png",
                                             "out/noext.png", "out/.3ds.png"}));
}

// Random arguments from pieces that matter to the parsers, with random bytes
// mixed in: every outcome is a result or a problem, never a crash.
TEST(ExplorerOptions, RandomCommandLinesNeverCrash) {
  const std::vector<std::string> pieces = {"--maps", "--design", "--help", "--version", "--", "-", "",   "a.3ds",
                                           ".",      "/",        "x",      "0x0",       ",", "1,2", "-5"};
  // The fixed seed makes every round repeat the same way, so a failure can be reproduced.
  std::mt19937 random(1234);
  for (int round = 0; round < 3000; ++round) {
    std::vector<std::string> arguments;
    const int count = static_cast<int>(random() % 6);
    for (int i = 0; i < count; ++i) {
      // About one argument in four is 0 to 7 random bytes, which may hold NUL or bytes that are
      // not valid UTF-8.
      if (random() % 4 == 0) {
        std::string bytes(random() % 8, '\0');
        for (char& c : bytes) c = static_cast<char>(random());
        arguments.push_back(bytes);
      } else {
        arguments.push_back(pieces[random() % pieces.size()]);
      }
    }
    const TExplorerOptions options = ParseExplorerArguments(arguments);
    // Every argument list must leave a problem, a file, Help or Version, so the explorer never
    // starts with nothing to do.
    EXPECT_TRUE(!options.Problem.empty() || !options.File.empty() || options.Help || options.Version);
    int w = 0, h = 0, n = 0;
    double a = 0, b = 0;
    // Results are ignored; only returning without a crash counts.
    for (const std::string& argument : arguments) {
      batch::ParseSize(argument, 16384, w, h);
      batch::ParsePair(argument, a, b);
      batch::ParseInt(argument, 1, 256, n);
      batch::PathFromUri("file://" + argument);
    }
  }
}

}  // namespace
