// A whole farm on a real Slurm: two frames of four tiles each, followed with --wait, merged into
// frames bit-identical to the same frames rendered in one process. Skipped, with the reason,
// where no Slurm answers (scripts/local-slurm starts one).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/farm/farm_run.h"

namespace {

// Why the farm cannot run here, or nothing when a Slurm controller answers and the tools are
// there.
std::string WhyNoFarm(const RenderFolder& folder) {
  for (const char* tool : {"sbatch", "scontrol", "oiiotool"}) {
    if (std::system(("command -v " + std::string(tool) + " >/dev/null").c_str()) != 0)
      return std::string(tool) + " is not on PATH";
  }
  const std::string ping = "scontrol ping >" + Quote((folder / "ping").string()) + " 2>&1";
  const int status = std::system(ping.c_str());
  const std::string answer = ReadText(folder / "ping");
  std::filesystem::remove(folder / "ping");
  if (status != 0 || answer.find("is UP") == std::string::npos)
    return "no Slurm controller answers (scontrol ping: " + answer.substr(0, answer.find('\n')) +
           ")";
  return "";
}

TEST(FarmSlurmTest, TwoFramesOfFourTilesMergeIntoTheFramesRenderedAlone) {
  const RenderFolder folder;
  if (const std::string why = WhyNoFarm(folder); !why.empty()) GTEST_SKIP() << why;
  std::filesystem::create_directory(folder / "farm's out");
  std::filesystem::create_directory(folder / "alone");
  const std::string image = " --width 64 --height 36 --spp 2 --set blur=0.5";
  const std::string farm = "farm --frames 1-2 --tiles 2x2 --cpus-per-task 2 --out " +
                           Quote("farm's out/shot.####.exr") + image;
  const ProgramRun run = folder.Run(farm + " --wait --wait-timeout 600");
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("areashadows: merged 2 frames into"), std::string::npos) << run.out;
  EXPECT_NE(run.err.find("frames merged 2/2, tasks done 8/8"), std::string::npos) << run.err;

  const ProgramRun alone = folder.Run("render --frames 1-2 --out alone/shot.####.exr" + image);
  ASSERT_EQ(alone.status, 0) << alone.err;
  for (const char* frame : {"shot.0001.exr", "shot.0002.exr"}) {
    ExpectSameBits(ReadExrImage(folder / "farm's out" / frame),
                   ReadExrImage(folder / "alone" / frame), frame);
  }

  // The tiles are gone; the scripts and logs stay; the outputs are there, so nothing is submitted.
  for (const auto& file :
       std::filesystem::directory_iterator(folder / "farm's out" / ".areashadows-farm-shot.frames"))
    EXPECT_NE(file.path().extension(), ".exr") << file.path();
  const ProgramRun again = folder.Run(farm);
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_NE(again.out.find("exists; nothing to submit"), std::string::npos) << again.out;
}

}  // namespace
