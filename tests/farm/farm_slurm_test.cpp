// A whole farm on the local Slurm: two frames of an animated scene in four tiles each, followed
// with --wait, merged into frames bit-identical to the same frames rendered in one process.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/farm/farm_run.h"
#include "tests/farm/local_slurm.h"

namespace {

using FarmSlurmTest = LocalSlurmTest;

TEST_F(FarmSlurmTest, TwoFramesOfFourTilesMergeIntoTheFramesRenderedAlone) {
  std::filesystem::create_directory(work_ / "farm's out");
  std::filesystem::create_directory(work_ / "alone");
  const std::string program = Quote(AREASHADOWS_PROGRAM);
  const std::string image = " --frames 1,24 --width 64 --height 36 --spp 2 --set blur=0.5";
  const std::string farm = program + " farm " + Quote(ANIMATED_SCENE) +
                           " --tiles 2x2 --cpus-per-task 2 --out " +
                           Quote("farm's out/shot.####.exr") + image;
  const ProgramRun run = Run(farm + " --wait --wait-timeout 240");
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("areashadows: merged 2 frames into"), std::string::npos) << run.out;
  EXPECT_NE(run.err.find("frames merged 2/2, tasks done 8/8"), std::string::npos) << run.err;

  const ProgramRun alone =
      Run(program + " render " + Quote(ANIMATED_SCENE) + " --out alone/shot.####.exr" + image);
  ASSERT_EQ(alone.status, 0) << alone.err;
  // Each task rendered its own frame, at its own time.
  EXPECT_NE(ReadExr(work_ / "alone/shot.0001.exr").channels,
            ReadExr(work_ / "alone/shot.0024.exr").channels);
  for (const char* frame : {"shot.0001.exr", "shot.0024.exr"}) {
    ExpectSameBits(ReadExr(work_ / "farm's out" / frame), ReadExr(work_ / "alone" / frame), frame);
  }

  // The tiles are gone and the scripts and logs stay; with the outputs there, the same command
  // submits nothing.
  for (const auto& file :
       std::filesystem::directory_iterator(work_ / "farm's out" / ".areashadows-farm-shot.frames"))
    EXPECT_NE(file.path().extension(), ".exr") << file.path();
  const ProgramRun again = Run(farm);
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_NE(again.out.find("exists; nothing to submit"), std::string::npos) << again.out;
}

}  // namespace
