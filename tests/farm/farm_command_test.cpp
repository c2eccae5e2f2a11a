// The farm command without a cluster: what a dry run would submit, bad input, the quoting of
// users' paths in the scripts, the frames it skips, the tools it needs, and how --wait reads
// Slurm's answers, from stand-ins of sbatch and scontrol that answer as Slurm does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "tests/farm/farm_run.h"

namespace {

// The entries of render.sh's table, by array index.
struct TableEntry {
  int frame;
  // Corners in pixels, with x1 and y1 exclusive: a whole 1280 by 720 image is 0,0,1280,720, and
  // neighbouring tiles share a corner value without sharing a pixel.
  int x0, y0, x1, y1;
  std::string tile;
};

// Reads the table back from the script's text, skipping the lines that are not entries. For
// example "  0) frame=7 region=0,0,1280,720 tile=frame.0007.tile.0x0.exr ;;" becomes {7, 0, 0,
// 1280, 720, "frame.0007.tile.0x0.exr"}.
std::vector<TableEntry> Table(const std::string& script) {
  static const std::regex entry(
      R"(^  (\d+)\) frame=(\d+) region=(\d+),(\d+),(\d+),(\d+) tile=(\S+) ;;$)");
  std::vector<TableEntry> table;
  for (const std::string& line : SplitLines(script)) {
    std::smatch match;
    if (!std::regex_match(line, match, entry)) continue;
    // The index must equal the entry's position, counted from 0 without gaps, since the tests look
    // tasks up by position and Slurm hands out the indices of one unbroken range.
    EXPECT_EQ(std::stoul(match[1]), table.size()) << line;
    table.push_back({std::stoi(match[2]), std::stoi(match[3]), std::stoi(match[4]),
                     std::stoi(match[5]), std::stoi(match[6]), match[7]});
  }
  return table;
}

std::vector<std::string> Files(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    names.push_back(std::filesystem::relative(entry.path(), folder).string());
  // Directory iteration has no fixed order, so the names are sorted to make them comparable with a
  // literal list.
  std::sort(names.begin(), names.end());
  return names;
}

class FarmCommandTest : public testing::Test {
 protected:
  // The arguments are shell text, so callers quote any path that may hold a space or a quote; the
  // prefix carries environment settings such as PATH=/nowhere.
  ProgramRun Farm(const std::string& args, const std::string& prefix = "") const {
    return folder.Run("farm " + args, prefix);
  }

  // GoogleTest builds a new fixture for each test, so each one has its own RenderFolder object;
  // const does not stop the tests from writing files below its path.
  const RenderFolder folder;
};

TEST_F(FarmCommandTest, DryRunPrintsBothSubmissionsAndTheirScriptsAndWritesNothing) {
  // A folder that the sbatch command lines must quote.
  std::filesystem::create_directory(folder / "the shots");
  const std::string shots = (folder / "the shots").string();
  // The work folder sits beside the output and takes its name without .exr, with "frames" in place
  // of the run of #: shot.####.exr gives shot.frames, while the plain shot.exr further down gives
  // just shot.
  const std::string work = shots + "/.areashadows-farm-shot.frames";
  const ProgramRun run = Farm(
      "--frames 1-5x2,9 --tiles 3x2 --width 100 --height 50 --out 'the shots/shot.####.exr' "
      "--partition lights --time 30 --cpus-per-task 3 --sbatch-arg=--account=show --dry-run");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  // Only the folder made above may be there: a dry run must not leave even its work folder behind.
  EXPECT_EQ(Files(folder.path), std::vector<std::string>{"the shots"});

  const DryRun dry = ParseDryRun(run.out);
  // 1-5x2 gives the frames 1, 3 and 5, and 9 makes four; at 3 x 2 = 6 tiles each that is 24 tasks,
  // hence the array 0-23 below.
  EXPECT_NE(dry.summary.find("4 frames (1,3,5,9) of 3x2 tiles, 24 render tasks"), std::string::npos)
      << dry.summary;
  ASSERT_EQ(dry.submissions.size(), 2u) << run.out;
  // The quotes go round the whole word, option name included, because the space in the folder's
  // name would otherwise split it in two.
  const std::string chdir = "'--chdir=" + work + "'";
  const std::string site = " --partition=lights --time=30 --account=show ";
  EXPECT_EQ(dry.submissions[0], "sbatch --parsable --job-name=shot.render --array=0-23 " + chdir +
                                    " --output=render-%A_%a.out --cpus-per-task=3" + site + "'" +
                                    work + "/render.sh'");
  // One merge task per frame, hence 0-3. No job number exists in a dry run, so RENDER_JOB stands
  // where it would go. With kill-on-invalid-dep Slurm cancels the merge once a render task has
  // failed, instead of leaving it pending for good.
  EXPECT_EQ(dry.submissions[1],
            "sbatch --parsable --job-name=shot.merge --array=0-3 --dependency=afterok:RENDER_JOB "
            "--kill-on-invalid-dep=yes " +
                chdir + " --output=merge-%A_%a.out" + site + "'" + work + "/merge.sh'");
  ASSERT_EQ(dry.scripts.size(), 2u);

  // Each frame's six tasks cover its pixels once each, and name their tiles by frame and tile.
  const std::string render = dry.Script(work + "/render.sh");
  const std::vector<TableEntry> table = Table(render);
  ASSERT_EQ(table.size(), 24u) << render;
  const int frames[] = {1, 3, 5, 9};
  for (int f = 0; f < 4; ++f) {
    // Counts how many tiles reach each pixel of the 100 by 50 image: a gap would leave a 0 and an
    // overlap a 2, so only an exact partition gives 5000 ones.
    std::vector<int> covered(100 * 50, 0);
    for (int t = 0; t < 6; ++t) {
      // Tasks run frame by frame, and within a frame row by row. Task 16 is f = 2, t = 4: frame 5,
      // column 4 % 3 = 1, row 4 / 3 = 1, so its tile is frame.0005.tile.1x1.exr.
      const TableEntry& task = table[f * 6 + t];
      EXPECT_EQ(task.frame, frames[f]);
      EXPECT_EQ(task.tile, "frame.000" + std::to_string(frames[f]) + ".tile." +
                               std::to_string(t % 3) + "x" + std::to_string(t / 3) + ".exr");
      for (int y = task.y0; y < task.y1; ++y) {
        for (int x = task.x0; x < task.x1; ++x)
          ++covered[y * 100 + x];
      }
    }
    EXPECT_EQ(std::count(covered.begin(), covered.end(), 1), 100 * 50) << "frame " << frames[f];
  }
  // The thread count follows --cpus-per-task 3, so that the render uses just the cores that Slurm
  // grants it.
  EXPECT_NE(render.find(" render \\\n  --frames \"$frame\" --region \"$region\" --out "
                        "\"$work/$tile\" \\\n  --width 100 --height 50 --seed 0 --spp 1 --query "
                        "sampler --threads 3\n"),
            std::string::npos)
      << render;

  // Merge task f pastes frame f's tiles, the first tile last, as the background, into its file.
  const std::string merge = dry.Script(work + "/merge.sh");
  for (int f = 0; f < 4; ++f) {
    const std::string number = "000" + std::to_string(frames[f]);
    std::string call = "  " + std::to_string(f) + ") merge " + std::to_string(frames[f]) + " '" +
                       shots + "/shot." + number + ".exr'";
    // Counts down so that tile 2x1 comes first and 0x0 last, the order the script must list them
    // in.
    for (int t = 5; t >= 0; --t) {
      call += " \\\n    frame." + number + ".tile." + std::to_string(t % 3) + "x" +
              std::to_string(t / 3) + ".exr";
    }
    EXPECT_NE(merge.find(call + " ;;\n"), std::string::npos) << call << "\nin\n" << merge;
  }
  // The script's exit status is what Slurm judges a task by, so a failed merge must reach it
  // through this line.
  EXPECT_NE(merge.find("\nexit \"$failed\"\n"), std::string::npos) << merge;

  // Without a count of cores each task has a whole node, and renders on all its cores.
  const ProgramRun whole = Farm("--frames 7 --out shot.exr --dry-run");
  ASSERT_EQ(whole.status, 0) << whole.err;
  const DryRun wholeDry = ParseDryRun(whole.out);
  ASSERT_EQ(wholeDry.submissions.size(), 2u) << whole.out;
  // One frame without --tiles is a single tile, so the array has the one index 0 and its region is
  // the full default image of 1280 by 720.
  EXPECT_NE(wholeDry.submissions[0].find(" --array=0-0 "), std::string::npos);
  EXPECT_NE(wholeDry.submissions[0].find(" --exclusive "), std::string::npos);
  const std::string wholeRender =
      wholeDry.Script((folder / ".areashadows-farm-shot/render.sh").string());
  EXPECT_NE(wholeRender.find("  0) frame=7 region=0,0,1280,720 tile=frame.0007.tile.0x0.exr ;;"),
            std::string::npos)
      << wholeRender;
  EXPECT_EQ(wholeRender.find("--threads"), std::string::npos);
}

TEST_F(FarmCommandTest, BadInputIsRefusedWithItsReasonAndNothingWritten) {
  // Takes the name of frame 1's output in the folder.####.exr case, where something exists at that
  // path but is not a file that could be skipped as done.
  std::filesystem::create_directory(folder / "folder.0001.exr");
  // Two lights whose tiles' layers would share a name.
  WriteText(folder / "clash.json",
            R"({"camera": {"type": "orthographic", "position": [0, 0, 10], "target": [0, 0, 0],
                "up": [0, 1, 0], "width": 10}, "objects": [], "lights": [
                {"type": "point", "name": "light1", "position": [0, 0, 9], "target": [0, 0, 0]},
                {"type": "point", "position": [1, 0, 9], "target": [0, 0, 0]}]})");
  // The options are added to an otherwise valid command, and the message need only be part of what
  // is printed to standard error.
  struct Case {
    const char* options;
    const char* message;
  };
  const Case cases[] = {
      {"--tiles 0x2", "--tiles: '0x2': the columns and the rows must be 1 or more"},
      {"--tiles 2", "--tiles: '2' is not COLUMNSxROWS, such as 2x2"},
      {"--tiles 2x-2", "--tiles: '2x-2' is not COLUMNSxROWS"},
      {"--tiles 2x2x2", "--tiles: '2x2x2' is not COLUMNSxROWS"},
      {"--tiles 9x1 --width 8",
       "--tiles: 9 columns are more than the 8 pixels of the image's width"},
      {"--tiles 1x7 --height 6",
       "--tiles: 7 rows are more than the 6 pixels of the image's height"},
      {"--frames 5-1", "--frames: '5-1' ends before it starts"},
      {"--frames 1-10x0", "--frames: '1-10x0' has a step of 0"},
      {"--frames 1,,3", "--frames: '1,,3' has an empty part"},
      {"--frames 1-3,2", "--frames: frame 2 is listed twice"},
      {"--frames x2", "--frames: 'x2' is not a frame (12), a range (1-240) or a range"},
      {"--frames -3", "--frames: '-3' is not a frame: frames are 0 to 400000"},
      {"--frames 1-99999999", "--frames: '1-99999999' is beyond the last frame, 400000"},
      {"--out shot.exr --frames 1-2",
       "--out: shot.exr holds no # for the frame's number, which 2 frames need"},
      {"--out shot.####.png", "--out: shot.####.png: the file name must end in .exr"},
      {"--out shot.##.##.exr", "--out: shot.##.##.exr holds 2 runs of #"},
      {"--out '#/shot.exr' --frames 1",
       "the run of # that numbers the frames must be in the file name"},
      {"--out nowhere/shot.####.exr", "--out: there is no folder"},
      {"--out folder.####.exr --frames 1", "folder.0001.exr is not a regular file"},
      {"nowhere.json", "nowhere.json: cannot read the file"},
      {"clash.json", "lights[0] and lights[1] would both be the layer 'light1'"},
      {"--set pass1=99", "pass1: 99 is outside the range 1..15"},
      {"--set key.pass1=4", "--set key.pass1=4: the default scene has no light 'key'"},
      {"--mode cone", "--mode: 'cone' is not one of"},
      {"--spp 0", "--spp: 0 is outside the range 1..1024"},
      {"--cpus-per-task 0", "--cpus-per-task: 0 is outside the range 1..1024"},
      {"--sbatch-arg=account", "--sbatch-arg: 'account' is not an option of sbatch"},
      {"--sbatch-arg=--array=0-3", "--sbatch-arg: '--array=0-3' is not taken: the farm makes"},
      {"--sbatch-arg=-o/tmp/log", "'-o/tmp/log' is not taken: the logs go into the work folder"},
      {"--sbatch-arg=--cpus-per-task=4", "use the farm's --cpus-per-task"},
      {"--wait", "--wait excludes --dry-run"},
      {"--wait-timeout 5", "--wait-timeout requires --wait"},
  };
  for (const Case& bad : cases) {
    const std::string spoiled = bad.options;
    std::string options = "--dry-run";
    for (const char* good : {"--frames 1-2", "--tiles 2x2", "--out shot.####.exr"}) {
      const std::string option = std::string(good).substr(0, std::string(good).find(' ') + 1);
      // A good option is left out when the case brings its own, so that exactly one thing is
      // wrong. For "--tiles 2" the command is --dry-run --frames 1-2 --out shot.####.exr --tiles
      // 2.
      if (spoiled.find(option) == std::string::npos) options += " " + std::string(good);
    }
    const ProgramRun run = Farm(options + " " + spoiled);
    // Status 2 marks refused input; a farm that was asked for properly but could not go ahead ends
    // with 1, as the later tests check.
    EXPECT_EQ(run.status, 2) << spoiled << ": " << run.out << run.err;
    EXPECT_EQ(run.out, "") << spoiled;
    EXPECT_NE(run.err.find(bad.message), std::string::npos) << spoiled << ": " << run.err;
    // One line only: the reason must not be buried under usage text or followed by errors that
    // result from the first.
    EXPECT_EQ(Lines(run.err), 1) << spoiled << ": " << run.err;
  }
  EXPECT_EQ(folder.Files(), (std::vector<std::string>{"clash.json", "folder.0001.exr"}));
}

// The scene's path, the module's and the settings, one of them for one light, reach the render
// as the very words given, the module's made absolute, through the script's quoting, and nothing
// in them is run.
TEST_F(FarmCommandTest, PathsWithSpacesAndQuotesReachTheRenderAsGiven) {
  // Holds a space, both kinds of quote and a command substitution. If any shell expanded the name,
  // touch would leave a file called ran, which the end of the test looks for.
  const std::filesystem::path shot = folder / "it's a \"shot\" $(touch ran)";
  std::filesystem::create_directory(shot);
  const std::string scene = (shot / "lit scene's.json").string();
  std::filesystem::copy_file(DEFAULT_SCENE_JSON, scene);
  const std::filesystem::path module = shot / "module's.so";
  std::filesystem::copy_file(AREASHADOWS_MODULE, module);
  const std::string out = (shot / "v1 it's.####.exr").string();
  // The module is given relative to the current folder but expected as an absolute path below: the
  // job starts in the work folder, where the relative path would no longer lead to it.
  const ProgramRun run =
      Farm(Quote(scene) + " --frames 3 --tiles 1x1 --width 8 --height 4 --out " + Quote(out) +
           " --module " + Quote(std::filesystem::relative(module, folder.path).string()) +
           " --set 'blur=0.5' --set 0.pass1=4 --dry-run");
  ASSERT_EQ(run.status, 0) << run.err;
  const DryRun dry = ParseDryRun(run.out);
  const std::string work = (shot / ".areashadows-farm-v1 it's.frames").string();
  ASSERT_EQ(dry.scripts.count(work + "/render.sh"), 1u) << run.out;

  // The script as its task runs it, with the program's words printed instead of run.
  std::string script = dry.Script(work + "/render.sh");
  const std::string exec = "exec " + Quote(AREASHADOWS_PROGRAM);
  ASSERT_NE(script.find(exec), std::string::npos) << script;
  // printf repeats its format for each argument, so every word the program would get lands on a
  // line of its own. A word split at a space, or one with its quotes left in, would show up as a
  // different list.
  script.replace(script.find(exec), exec.size(), "printf '%s\\n'");
  WriteText(folder / "task.sh", script);
  // Slurm sets this variable for each array task. One frame of one tile has only the entry 0.
  const std::string task =
      "cd " + Quote(folder.path.string()) + " && SLURM_ARRAY_TASK_ID=0 bash task.sh >words.txt";
  ASSERT_EQ(std::system(task.c_str()), 0);
  EXPECT_EQ(SplitLines(ReadText(folder / "words.txt")),
            (std::vector<std::string>{
                "render",   scene,      "--frames", "3",
                "--region", "0,0,8,4",  "--out",    work + "/frame.0003.tile.0x0.exr",
                "--width",  "8",        "--height", "4",
                "--seed",   "0",        "--spp",    "1",
                "--query",  "sampler",  "--module", module.string(),
                "--set",    "blur=0.5", "--set",    "0.pass1=4"}));

  const std::string merge = dry.Script(work + "/merge.sh");
  EXPECT_NE(merge.find("work=" + Quote(work) + "\n"), std::string::npos) << merge;
  EXPECT_NE(merge.find("merge 3 " + Quote((shot / "v1 it's.0003.exr").string()) + " \\\n"),
            std::string::npos)
      << merge;
  // Looks both in the folder where the farm and the task ran and in the one whose name holds the
  // command.
  EXPECT_FALSE(std::filesystem::exists(folder / "ran"));
  EXPECT_FALSE(std::filesystem::exists(shot / "ran"));
}

TEST_F(FarmCommandTest, FramesWhoseOutputExistsAreSkipped) {
  // Empty files will do, since a frame is skipped because its output exists, whatever the output
  // holds.
  WriteText(folder / "shot.0001.exr", "");
  WriteText(folder / "shot.0003.exr", "");
  const ProgramRun some = Farm("--frames 1-4 --tiles 2x1 --out shot.####.exr --dry-run");
  ASSERT_EQ(some.status, 0) << some.err;
  EXPECT_NE(some.out.find("areashadows: skipping 2 frames whose output exists: 1,3\n"),
            std::string::npos)
      << some.out;
  const DryRun dry = ParseDryRun(some.out);
  EXPECT_NE(dry.summary.find("2 frames (2,4) of 2x1 tiles, 4 render tasks"), std::string::npos)
      << dry.summary;
  const std::string work = (folder / ".areashadows-farm-shot.frames").string();
  std::vector<int> frames;
  for (const TableEntry& task : Table(dry.Script(work + "/render.sh")))
    frames.push_back(task.frame);
  // Two tiles for each frame left. Table has also checked that the indices run from 0 to 3, so the
  // skipped frames leave no holes in the array.
  EXPECT_EQ(frames, (std::vector<int>{2, 2, 4, 4}));
  const std::string merge = dry.Script(work + "/merge.sh");
  // The space after the number keeps the search from matching a longer frame number, such as 10.
  EXPECT_EQ(merge.find("merge 1 "), std::string::npos);
  EXPECT_EQ(merge.find("merge 3 "), std::string::npos);
  EXPECT_NE(merge.find("merge 4 "), std::string::npos);

  WriteText(folder / "shot.0002.exr", "");
  WriteText(folder / "shot.0004.exr", "");
  // With every frame there, nothing is submitted, even with no Slurm at hand.
  const ProgramRun none = Farm("--frames 1-4 --tiles 2x1 --out shot.####.exr", "PATH=/nowhere");
  EXPECT_EQ(none.status, 0) << none.err;
  EXPECT_EQ(none.err, "");
  EXPECT_NE(none.out.find("every frame of " + (folder / "shot.####.exr").string() +
                          " exists; nothing to submit"),
            std::string::npos)
      << none.out;
  // The check for finished frames comes before any preparation, so not even the work folder is
  // made.
  EXPECT_FALSE(std::filesystem::exists(work));
}

// A tool in a folder of its own, as a shell script.
void WriteTool(const std::filesystem::path& folder, const std::string& name,
               const std::string& body) {
  // Does nothing when the folder is already there, so several tools can share one.
  std::filesystem::create_directories(folder);
  WriteText(folder / name, "#!/bin/bash\n" + body);
  // A new text file is not executable, and a search of PATH passes over files that cannot be run.
  std::filesystem::permissions(folder / name, std::filesystem::perms::owner_all);
}

TEST_F(FarmCommandTest, SubmittingNeedsSbatchAndOiiotoolOnPath) {
  const std::filesystem::path bin = folder / "bin";
  // Leaves a file behind if it is ever called; the listing at the end of the test shows that it
  // was not.
  WriteTool(bin, "sbatch", "echo ran >" + Quote((folder / "sbatch-ran").string()) + "\n");
  const struct {
    std::string path;
    std::string message;
  } cases[] = {
      {"/nowhere",
       "areashadows: sbatch is not on PATH: the farm submits its jobs with Slurm's sbatch "
       "(Debian's package slurm-client)\n"},
      {bin.string(),
       "areashadows: oiiotool is not on PATH: the farm merges the tiles with OpenImageIO's "
       "oiiotool (Debian's package openimageio-tools)\n"},
  };
  // In the first case both tools are missing and only sbatch is named, so it is looked for first.
  // In the second sbatch is found, which leaves oiiotool to be reported.
  for (const auto& missing : cases) {
    const ProgramRun run =
        Farm("--frames 1-2 --tiles 2x2 --out shot.####.exr", "PATH=" + Quote(missing.path));
    EXPECT_EQ(run.status, 1) << missing.path;
    EXPECT_EQ(run.err, missing.message);
    EXPECT_EQ(run.out, "");
  }
  EXPECT_EQ(folder.Files(), std::vector<std::string>{"bin"});
}

// Stand-ins of sbatch, scontrol and squeue that answer as Slurm 22.05 does: the render job's tasks
// pending, then one done and one failed; the merge cancelled, as a dependency can never be met.
TEST_F(FarmCommandTest, WaitNamesTheFailedTasksAndAnEarlierSubmissionStillRunningIsRefused) {
  const std::filesystem::path bin = folder / "bin";
  const std::string at = Quote(folder.path.string());
  // The count file starts at 99, so the first submission is answered with 100 and the next with
  // 101, the bare number that --parsable prints. Each submission's arguments are kept one to a
  // line in sbatch.N.args.
  WriteTool(bin, "sbatch",
            "cd " + at +
                "\nread -r n <count 2>/dev/null || n=99\nn=$((n + 1))\necho $n >count\n"
                "printf '%s\\n' \"$@\" >sbatch.$n.args\necho $n\n");
  // The fourth argument is the job asked about, and the polls file counts the calls, so job 100 is
  // pending only at the first. Slurm lists pending tasks as one record, 0-1, and splits them
  // later. JobId 101 then belongs both to render task 0 and to the merge, so ArrayJobId is what
  // tells the jobs apart.
  WriteTool(bin, "scontrol",
            "cd " + at +
                "\nread -r polls <polls 2>/dev/null || polls=0\necho $((polls + 1)) >polls\n"
                "case \"$4:$polls\" in\n"
                "  100:0) echo 'JobId=100 ArrayJobId=100 ArrayTaskId=0-1 JobName=shot.render "
                "UserId=root(0) JobState=PENDING Reason=None Dependency=(null)' ;;\n"
                "  100:*) echo 'JobId=101 ArrayJobId=100 ArrayTaskId=0 JobName=shot.render "
                "UserId=root(0) JobState=COMPLETED Reason=None'\n"
                "         echo 'JobId=100 ArrayJobId=100 ArrayTaskId=1 JobName=shot.render "
                "UserId=root(0) JobState=FAILED Reason=NonZeroExitCode' ;;\n"
                "  101:*) echo 'JobId=101 ArrayJobId=101 ArrayTaskId=0 JobName=shot.merge "
                "UserId=root(0) JobState=CANCELLED Reason=DependencyNeverSatisfied' ;;\n"
                "esac\n");
  // Has only to be found on PATH, as no merge script is run here.
  WriteTool(bin, "oiiotool", "exit 1\n");
  // Lists a task only while the file queued exists, which lets the test switch the earlier jobs to
  // still running between its two farms. The exit 0 keeps an empty queue from looking like a
  // failed call.
  WriteTool(bin, "squeue",
            "[[ -e " + at +
                "/queued ]] && echo '100_1 debug shot.rend root R 0:01 1 node'\n"
                "exit 0\n");
  const std::filesystem::path shot = folder / "out's dir";
  std::filesystem::create_directory(shot);
  const std::string args = "--frames 1 --tiles 2x1 --width 8 --height 4 --out " +
                           Quote((shot / "shot.####.exr").string());
  // The test's folder comes first, so its tools win over any installed Slurm, while the system's
  // own commands can still be found.
  const std::string path = "PATH=" + Quote(bin.string()) + ":/usr/bin:/bin";
  // The log that the failed task would have left, whose last line says why.
  const std::string work = (shot / ".areashadows-farm-shot.frames").string();
  std::filesystem::create_directory(work);
  // The name follows render-%A_%a.out for job 100, task 1. The blank line at the end must be
  // passed over to reach the line that gives the reason.
  WriteText(std::filesystem::path(work) / "render-100_1.out", "areashadows: no space left\n\n");
  const ProgramRun run = Farm(args + " --wait", path);
  EXPECT_EQ(run.status, 1) << run.out << run.err;
  EXPECT_NE(run.out.find("render job 100, merge job 101"), std::string::npos) << run.out;
  // The two progress lines match the two answers for job 100: both tasks pending, then one done
  // and one failed.
  EXPECT_NE(run.err.find("areashadows: frames merged 0/1, tasks done 0/2\n"), std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("areashadows: frames merged 0/1, tasks done 1/2, 1 failed\n"),
            std::string::npos)
      << run.err;
  // With 2x1 tiles, task 1 is column 1 of row 0, hence tile 1x0.
  EXPECT_NE(run.err.find("areashadows: task 1 (frame 1, tile 1x0): FAILED: areashadows: no space "
                         "left; log " +
                         work + "/render-100_1.out\n"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("areashadows: 1 of 2 tasks failed; 0 of 1 frames merged"),
            std::string::npos)
      << run.err;
  // Task 0 completed, so it must not be listed among the failures.
  EXPECT_EQ(run.err.find("task 0 "), std::string::npos) << run.err;

  // sbatch had each word as one argument, untouched by any shell.
  const std::vector<std::string> merge = SplitLines(ReadText(folder / "sbatch.101.args"));
  ASSERT_FALSE(merge.empty());
  EXPECT_EQ(merge.back(), work + "/merge.sh");
  // The number that the first sbatch call printed now stands where the dry run shows RENDER_JOB.
  EXPECT_NE(std::find(merge.begin(), merge.end(), "--dependency=afterok:100"), merge.end());
  EXPECT_NE(std::find(merge.begin(), merge.end(), "--chdir=" + work), merge.end());
  EXPECT_EQ(SplitLines(ReadText(folder / "sbatch.100.args")).back(), work + "/render.sh");
  // The record of both job numbers stays in the work folder, which is how a later farm into the
  // same output can tell which jobs to ask about.
  EXPECT_EQ(ReadText(std::filesystem::path(work) / "jobs"), "100 101\n");

  WriteText(folder / "queued", "");
  const ProgramRun again = Farm(args, path);
  EXPECT_EQ(again.status, 1);
  EXPECT_NE(again.err.find("the jobs 100 and 101 of an earlier farm into " +
                           (shot / "shot.####.exr").string() + " are still queued or running"),
            std::string::npos)
      << again.err;
  // A third submission would have been numbered 102, so the missing file shows that the farm
  // stopped before calling sbatch.
  EXPECT_FALSE(std::filesystem::exists(folder / "sbatch.102.args"));
}

// Every tile rendered, but one frame's merge task failed: --wait names that frame and its log.
TEST_F(FarmCommandTest, WaitNamesTheFrameWhoseMergeFailed) {
  const std::filesystem::path bin = folder / "bin";
  const std::string at = Quote(folder.path.string());
  WriteTool(bin, "sbatch",
            "cd " + at +
                "\nread -r n <count 2>/dev/null || n=99\nn=$((n + 1))\necho $n >count\necho $n\n");
  // These answers are final from the first poll. The render's single record 0-3 stands for all 2
  // frames x 2 tiles = 4 tasks, so a range must be counted in full, while the merge has one record
  // per task.
  WriteTool(bin, "scontrol",
            "case $4 in\n"
            "  100) echo 'JobId=100 ArrayJobId=100 ArrayTaskId=0-3 JobState=COMPLETED' ;;\n"
            "  101) echo 'JobId=102 ArrayJobId=101 ArrayTaskId=0 JobState=COMPLETED'\n"
            "       echo 'JobId=101 ArrayJobId=101 ArrayTaskId=1 JobState=FAILED' ;;\n"
            "esac\n");
  WriteTool(bin, "oiiotool", "exit 1\n");
  const std::string work = (folder / ".areashadows-farm-shot.frames").string();
  std::filesystem::create_directory(work);
  // Merge tasks are numbered by frame, so index 1 is the second frame listed, 5.
  WriteText(std::filesystem::path(work) / "merge-101_1.out", "oiiotool: cannot read a tile\n");
  const ProgramRun run =
      Farm("--frames 4-5 --tiles 2x1 --width 8 --height 4 --out shot.####.exr --wait",
           "PATH=" + Quote(bin.string()) + ":/usr/bin:/bin");
  EXPECT_EQ(run.status, 1) << run.out << run.err;
  EXPECT_NE(run.err.find("areashadows: the merge of frame 5 (task 1 of merge job 101): FAILED: "
                         "oiiotool: cannot read a tile; log " +
                         work + "/merge-101_1.out\n"),
            std::string::npos)
      << run.err;
  // Frame 4's merge task is reported as completed, so it must not be named as a failure.
  EXPECT_EQ(run.err.find("frame 4 (task 0"), std::string::npos) << run.err;
  // Frame 4 is not counted as merged although its task is COMPLETED: the sbatch here runs no
  // script, so shot.0004.exr was never written.
  EXPECT_NE(run.err.find("areashadows: the merge of 1 of 2 frames failed; 0 of 2 frames merged"),
            std::string::npos)
      << run.err;
}

}  // namespace
