// What the tools share for batches: finding inputs in folders, and workers
// that carry on when one of them dies on a file.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "Batch.h"

namespace {

namespace fs = std::filesystem;

// Folders expand to their matching files, with the extension compared in any letter case. A folder
// named like a model and "x.3ds.bak" are not matches. A file named directly is kept whatever its
// extension. A missing path and a folder with no match each add one problem, in argument order.
TEST(Batch, FoldersGiveTheirModelsInAnyLetterCaseSorted) {
  std::string pattern = ::testing::TempDir() + "batch-XXXXXX";
  // mkdtemp fills in the Xs in place, so pattern becomes the unique folder's path.
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const fs::path root = pattern;
  fs::create_directories(root / "in/sub");
  fs::create_directories(root / "empty");
  for (const char* name : {"in/b.3ds", "in/A.3DS", "in/c.3Ds", "in/notes.txt", "in/x.3ds.bak", "in/sub/d.3ds"}) {
    std::ofstream(root / name) << "x";
  }
  fs::create_directories(root / "in/folder.3ds");  // a folder is no model
  std::vector<std::string> problems;
  const std::vector<std::string> flat = batch::CollectInputs(
      {(root / "in").string(), (root / "in/notes.txt").string(), (root / "none").string(), (root / "empty").string()},
      ".3ds", false, problems);
  // The folder's files come out sorted as given, with "A" before "b". notes.txt follows because it
  // was named after the folder.
  EXPECT_EQ(flat, (std::vector<std::string>{(root / "in/A.3DS").string(), (root / "in/b.3ds").string(),
                                            (root / "in/c.3Ds").string(), (root / "in/notes.txt").string()}));
  ASSERT_EQ(problems.size(), 2u);
  EXPECT_EQ(problems[0], (root / "none").string() + ": no such file or folder");
  EXPECT_EQ(problems[1], (root / "empty").string() + ": no .3ds file in this folder");
  problems.clear();
  // Passing true also looks into in/sub, which adds d.3ds to the three top-level models.
  EXPECT_EQ(batch::CollectInputs({(root / "in").string()}, ".3ds", true, problems).size(), 4u);
  EXPECT_TRUE(problems.empty());
  fs::remove_all(root);
}

// Items 2 and 5 crash with SIGSEGV and item 6 fails normally. Each is still reported exactly once,
// with one job and with three.
TEST(Batch, AWorkerThatDiesCostsOnlyItsFile) {
  for (const int jobs : {1, 3}) {
    SCOPED_TRACE(jobs);
    std::map<size_t, batch::TResult> results;
    const size_t failed = batch::RunBatch(
        8, jobs,
        [](size_t Index) {
          if (Index == 2 || Index == 5) ::raise(SIGSEGV);
          if (Index == 6) return batch::TResult{false, "six is\nbad"};
          return batch::TResult{true, ""};
        },
        [&](size_t Index, const batch::TResult& Result) {
          // Fails if the report callback sees the same index twice.
          EXPECT_EQ(results.count(Index), 0u) << "reported twice: " << Index;
          results[Index] = Result;
        });
    // Three failures: two crashes plus one returned false.
    EXPECT_EQ(failed, 3u);
    ASSERT_EQ(results.size(), 8u);
    for (size_t i = 0; i < 8; ++i) EXPECT_EQ(results[i].Ok, i != 2 && i != 5 && i != 6) << i;
    // "died of signal 11", or, where a sanitizer catches the fault, "exited
    // with status 1".
    EXPECT_EQ(results[2].Message.rfind("its worker ", 0), 0u) << results[2].Message;
    // The newline in the worker's message comes back as a space.
    EXPECT_EQ(results[6].Message, "six is bad");
  }
}

// No items gives 0 failures, even though the work function would fail every item.
TEST(Batch, NothingToDoIsNoFailure) {
  EXPECT_EQ(batch::RunBatch(0, 4, [](size_t) { return batch::TResult{false, ""}; }, [](size_t, const batch::TResult&) {}),
            0u);
}

}  // namespace
