// Parsing velnor-convert's command line and choosing output paths.
#include "cli/ConvertOptions.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <set>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Upper bound of -j. The -j error message builds its text from this value, but the usage text
// spells 64 literally, so changing the bound means changing both.
constexpr int kMaxJobs = 64;

// from_chars takes only an optional minus sign and digits, so "+4", " 4" and "" fail, "4x" fails
// because ptr stops before end, and "0", "-3" or "65" fail the range. AJobs is left untouched on
// any failure.
bool ParseJobs(const std::string& AText, int& AJobs) {
  int value = 0;
  const char* end = AText.data() + AText.size();
  auto [ptr, ec] = std::from_chars(AText.data(), end, value);
  if (ec != std::errc() || ptr != end || value < 1 || value > kMaxJobs)
    return false;
  AJobs = value;
  return true;
}

// An option line must be one line with a name before any "=".
bool ValidOptionLine(const std::string& ALine) {
  // A leading "=" means an empty name, so "=x" is refused. "x=" and a line without any "=" both
  // pass, since only the first character and line breaks are checked.
  if (ALine.empty() || ALine.front() == '=')
    return false;
  // A CR or LF would split one option into two lines once JoinOptionLines joins them.
  return ALine.find_first_of("\r\n") == std::string::npos;
}

// Canonical form of a path that may not exist yet.
fs::path Canonical(const fs::path& APath) {
  std::error_code ec;
  // weakly_canonical resolves the part of the path that exists (symlinks, "..") and appends the
  // rest lexically, so an output not yet written still compares equal to another spelling of the
  // same path.
  fs::path p = fs::weakly_canonical(fs::absolute(APath, ec), ec);
  // On any error the fallback is the absolute path with "." and ".." removed lexically, without
  // resolving symlinks.
  if (ec)
    return fs::absolute(APath).lexically_normal();
  return p;
}

// True when both paths name the same file: equal canonical forms, or the same existing file
// reached through another name (a hard link).
bool SameFile(const fs::path& ACanonicalA, const fs::path& ACanonicalB) {
  // Equal forms need no filesystem call. This also covers two outputs that don't exist yet, which
  // fs::equivalent would report as an error.
  if (ACanonicalA == ACanonicalB)
    return true;
  std::error_code ec;
  // fs::equivalent fails when either path is missing; that error, like any other, counts as not
  // the same file.
  return fs::equivalent(ACanonicalA, ACanonicalB, ec) && !ec;
}

bool Exists(const fs::path& APath) {
  std::error_code ec;
  // symlink_status does not follow links, so a dangling symlink at the output path counts as
  // existing and is renamed around. A status error counts as absent.
  return fs::symlink_status(APath, ec).type() != fs::file_type::not_found && !ec;
}

}  // namespace

// The help text is built around EditUsage's block, so the editing section sits between the
// encoding and running sections.
std::string ConvertUsage() {
  return R"(Usage: velnor-convert [OPTIONS] INPUT...

Converts each INPUT into one output file. Each input is one task of the engine; tasks run
in the order given, at most -j of them at once. Long options take their value as the next
argument or after "=" (--jobs=2).

Output naming:
  --ext .EXT         extension of every output; it chooses the container (".avi", ".mp4",
                     ".mp3", ...). The output is OUTDIR/<input base name>.EXT
  -o OUTFILE, --output OUTFILE
                     the output path itself; only with exactly one INPUT
  -d OUTDIR, --outdir OUTDIR
                     folder of the outputs (default: each input's own folder); created when
                     missing. Not with -o
  --rename           (default) when the output exists, or an earlier task of this run writes
                     it, use <base>_1.EXT, <base>_2.EXT, ... instead
  --overwrite        replace an existing output; two tasks of one run never share an output
  An output that is the same file as any input is always refused.

Encoding options:
  -x NAME=VALUE      an option of the output, one per -x, in order (for example
                     -x vcodec=mpeg4 -x b=816k -x vtag=XVID -x acodec=libmp3lame -x ab=128000
                     -x ar=44100). Also TimeStart=<us>, TimeLength=<us>.
  -i NAME=VALUE      an option of the input, one per -i (for example -i TimeStart=5000000)

)" + EditUsage() +
         R"(
Running:
  -j N, --jobs N     number of tasks converting at once, 1 to 64 (default 1)
  --json             print JSON lines instead of text: a progress line per running task at
                     most every half second, and a summary line per input at the end
  --priority P       priority of the conversion threads: idle, lowest, lower or normal
                     (default normal)
  -h, --help         this text
  --version          the version
  --                 every later argument is an INPUT

While converting, one progress line per running task shows the percentage, frames per
second, the converted time and the output size; it is updated in place on a terminal and
printed as plain lines otherwise. A summary line per task follows at the end; a failed task's
line says why in a sentence, followed by the engine's own text after "Details:".

Ctrl-C stops every task; outputs written so far are closed properly and stay as shortened
files. A second Ctrl-C ends the program at once.

Exit status: 0 every task finished; 1 a task failed, was refused (its message is on standard
error), was stopped or did not start; 2 usage error; 128+N ended by signal N (130 Ctrl-C,
143 SIGTERM, 129 SIGHUP).
)";
}

namespace {

// Exact, case-sensitive match against the four names. APriority keeps its value when nothing
// matches.
bool ParsePriority(const std::string& AValue, TThreadPriority& APriority) {
  static const std::pair<const char*, TThreadPriority> kPriorities[] = {
      {"idle", tpIdle}, {"lowest", tpLowest}, {"lower", tpLower}, {"normal", tpNormal}};
  for (const auto& [text, priority] : kPriorities) {
    if (AValue == text) {
      APriority = priority;
      return true;
    }
  }
  return false;
}

// The value AValue of the option AName (one that takes a value) into AArgs; false with the
// reason in AError when it is not a valid one.
bool SetOptionValue(const std::string& AName, const std::string& AValue, TConvertArgs& AArgs,
                    std::string& AError) {
  // Each branch stores the value and sets AError only when it is invalid. The result is just
  // whether AError is still empty, so AError must come in empty, as ParseConvertArgs ensures.
  if (AName == "-j" || AName == "--jobs") {
    if (!ParseJobs(AValue, AArgs.Jobs))
      AError = "-j needs a number from 1 to " + std::to_string(kMaxJobs) + ", not '" + AValue + "'";
  } else if (AName == "--priority") {
    if (!ParsePriority(AValue, AArgs.Priority))
      AError = "--priority must be idle, lowest, lower or normal, not '" + AValue + "'";
  } else if (AName == "-d" || AName == "--outdir") {
    AArgs.OutDir = AValue;
    if (AValue.empty())
      AError = "-d needs a folder";
  } else if (AName == "--ext") {
    // A missing dot is added: "avi" becomes ".avi" and ".mp4" stays. "" and "." end up shorter
    // than two characters and are refused, as is any value with a slash, which would place the
    // output in another folder.
    AArgs.Ext = !AValue.empty() && AValue[0] != '.' ? "." + AValue : AValue;
    if (AArgs.Ext.size() < 2 || AArgs.Ext.find('/') != std::string::npos)
      AError = "--ext needs an extension such as .avi, not '" + AValue + "'";
  } else if (AName == "-o" || AName == "--output") {
    AArgs.OutFile = AValue;
    if (AValue.empty())
      AError = "-o needs a file name";
  } else if (AName == "-x" || AName == "-i") {
    (AName == "-x" ? AArgs.OutputOptions : AArgs.InputOptions).push_back(AValue);
    if (!ValidOptionLine(AValue))
      AError = AName + " needs NAME=VALUE on one line, not '" + AValue + "'";
  } else if (IsEditOption(AName)) {
    // SetEditOption writes its own message naming the option into AError.
    SetEditOption(AName, AValue, AArgs.Edits, AError);
  } else {
    AError = "unknown option " + AName;
  }
  return AError.empty();
}

// The switches without a value; false for any other argument.
bool SetSwitch(const std::string& AArg, TConvertArgs& AArgs, bool& ARename) {
  // Switches are matched whole. "--json=1" is therefore not a switch here; it falls through to the
  // valued-option check and is refused as unknown.
  if (AArg == "--overwrite")
    AArgs.Overwrite = true;
  else if (AArg == "--rename")
    ARename = true;
  else if (AArg == "--json")
    AArgs.Json = true;
  else
    return SetEditSwitch(AArg, AArgs.Edits);
  return true;
}

// The checks of the whole command line once it is read.
bool CheckConvertArgs(const TConvertArgs& AArgs, bool ARename, std::string& AError) {
  // Only the first failing check is reported, in this order, and the edit checks run only when all
  // naming checks pass. Ext.empty() == OutFile.empty() refuses both --ext and -o together as well
  // as neither.
  if (ARename && AArgs.Overwrite)
    AError = "--rename and --overwrite exclude each other";
  else if (AArgs.Inputs.empty())
    AError = "no input file given";
  else if (AArgs.Ext.empty() == AArgs.OutFile.empty())
    AError = "give either --ext or -o";
  else if (!AArgs.OutFile.empty() && AArgs.Inputs.size() != 1)
    AError = "-o needs exactly one input";
  else if (!AArgs.OutFile.empty() && !AArgs.OutDir.empty())
    AError = "-o and -d exclude each other";
  else
    CheckEditArgs(AArgs.Edits, AError);
  return AError.empty();
}

}  // namespace

bool ParseConvertArgs(const std::vector<std::string>& AArgv, TConvertArgs& AArgs,
                      std::string& AError) {
  // Reset, so a reused TConvertArgs keeps nothing from an earlier parse.
  AArgs = TConvertArgs();
  AError.clear();
  bool rename = false;
  bool optionsEnded = false;
  for (size_t i = 0; i < AArgv.size(); ++i) {
    const std::string& arg = AArgv[i];
    // A lone "-" and any argument not starting with "-" are inputs, and after "--" every argument
    // is one.
    if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
      AArgs.Inputs.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    // --help and --version end parsing at once and succeed without CheckConvertArgs. Later
    // arguments, even invalid ones, are never looked at, and earlier ones stay in AArgs.
    if (arg == "-h" || arg == "--help" || arg == "--version") {
      (arg == "--version" ? AArgs.Version : AArgs.Help) = true;
      return true;
    }
    // Switches are tried first, so a switch never takes the next argument as a value.
    if (SetSwitch(arg, AArgs, rename))
      continue;
    // Options with a value: "--name VALUE" or "--name=VALUE" for the long forms.
    const size_t eq = arg.rfind("--", 0) == 0 ? arg.find('=') : std::string::npos;
    // Only long options split at "=": "--jobs=2" gives name "--jobs" and value "2", while "-j=2"
    // stays whole as its name and is refused as unknown.
    const std::string name = arg.substr(0, eq);
    std::string value = eq == std::string::npos ? std::string() : arg.substr(eq + 1);
    static const std::set<std::string> kValued = {"-j",    "--jobs", "--priority", "-d", "--outdir",
                                                  "--ext", "-o",     "--output",   "-x", "-i"};
    // The name is checked before a value is taken, so an unknown option never swallows the next
    // argument.
    if (kValued.count(name) == 0 && !IsEditOption(name)) {
      AError = "unknown option " + arg;
      return false;
    }
    if (eq == std::string::npos) {
      // A valued option as the last argument has nothing to take. "--ext=" differs: it has an
      // empty value, which SetOptionValue refuses itself.
      if (i + 1 >= AArgv.size()) {
        AError = "option " + name + " needs a value";
        return false;
      }
      // The next argument is taken as it stands, even when it starts with "-": "-d -out" names the
      // folder "-out".
      value = AArgv[++i];
    }
    if (!SetOptionValue(name, value, AArgs, AError))
      return false;
  }
  // The whole-line checks wait until every argument is read, so their outcome does not depend on
  // argument order.
  return CheckConvertArgs(AArgs, rename, AError);
}

// Every line gets a trailing newline, the last one too; an empty list gives "".
std::string JoinOptionLines(const std::vector<std::string>& ALines) {
  std::string text;
  for (const std::string& line : ALines) {
    text += line;
    text += '\n';
  }
  return text;
}

namespace {

// The output an input asks for before any renaming: -o, or the input's base name with the
// extension in -d or the input's own folder.
fs::path WantedPath(const TConvertArgs& AArgs, const std::string& AInput) {
  // -o is used as given; CheckConvertArgs allows it only with one input.
  if (!AArgs.OutFile.empty())
    return AArgs.OutFile;
  const fs::path in(AInput);
  // Input "clips/a.mov" with --ext ".mp4" gives "clips/a.mp4", or "out/a.mp4" with -d "out". stem
  // drops only the last extension, so "a.b.mov" gives "a.b.mp4".
  const fs::path dir = AArgs.OutDir.empty() ? in.parent_path() : fs::path(AArgs.OutDir);
  return dir / (in.stem().string() + AArgs.Ext);
}

}  // namespace

std::vector<TPlannedOutput> PlanOutputs(const TConvertArgs& AArgs) {
  std::vector<fs::path> inputs;
  inputs.reserve(AArgs.Inputs.size());
  // Inputs are put in canonical form once, so every output check compares against the same forms.
  for (const std::string& input : AArgs.Inputs)
    inputs.push_back(Canonical(input));

  auto isInput = [&](const fs::path& ACanonical) {
    for (const fs::path& in : inputs) {
      if (SameFile(ACanonical, in))
        return true;
    }
    return false;
  };

  // Only accepted outputs are added, so a refused task never blocks a later task's name.
  std::vector<fs::path> taken;  // canonical outputs of earlier tasks
  auto isTaken = [&](const fs::path& ACanonical) {
    for (const fs::path& t : taken) {
      if (SameFile(ACanonical, t))
        return true;
    }
    return false;
  };

  std::vector<TPlannedOutput> plan;
  plan.reserve(AArgs.Inputs.size());
  for (const std::string& input : AArgs.Inputs) {
    const fs::path wanted = WantedPath(AArgs, input);
    TPlannedOutput out;
    fs::path chosen = wanted;
    fs::path canonical = Canonical(chosen);
    // An output that is an input is refused before any renaming, even with --rename. Converting
    // "a.avi" with --ext .avi into its own folder therefore fails instead of becoming "a_1.avi".
    if (isInput(canonical)) {
      out.Error = "output " + chosen.string() + " is the same file as an input";
      plan.push_back(out);
      continue;
    }
    // With --overwrite an existing file stays the target; only a clash with an earlier task of
    // this run is refused.
    if (AArgs.Overwrite) {
      if (isTaken(canonical)) {
        out.Error = "output " + chosen.string() + " is already written by another task";
      }
    } else {
      // base_1, base_2, ... next to the wanted name until one is free.
      const std::string stem = wanted.stem().string();
      const std::string ext = wanted.extension().string();
      // Each candidate is built from the wanted name, not from the previous candidate. If "a.mp4"
      // exists and an earlier task took "a_1.mp4", n=1 is skipped and "a_2.mp4" is used when free;
      // names never grow into "a_1_2".
      for (int n = 1; Exists(chosen) || isTaken(canonical); ++n) {
        chosen = wanted.parent_path() / (stem + "_" + std::to_string(n) + ext);
        canonical = Canonical(chosen);
      }
    }
    // The input check is repeated on the final choice, which renaming may have changed.
    if (out.Error.empty() && isInput(canonical)) {
      out.Error = "output " + chosen.string() + " is the same file as an input";
    }
    if (out.Error.empty()) {
      // Only an accepted output gets a Path and is recorded as taken. A refused one keeps an empty
      // Path and its Error.
      out.Path = chosen.string();
      taken.push_back(canonical);
    }
    plan.push_back(out);
  }
  return plan;
}

std::string TimeText(int64_t AMicroseconds) {
  // Negative durations show as 00:00:00 and partial seconds are cut: 3,725,000,000 µs is 3725 s,
  // shown as "01:02:05".
  const int64_t seconds = AMicroseconds > 0 ? AMicroseconds / 1000000 : 0;
  char text[32];
  std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
  return text;
}

std::string ProgressSizeText(int64_t ABytes) {
  char text[32];
  // Bytes are divided by 1024*1024, so 1,310,720 bytes shows "1.25 MB"; negative sizes show "0.00
  // MB".
  std::snprintf(text, sizeof text, "%.2f MB",
                static_cast<double>(ABytes > 0 ? ABytes : 0) / (1024.0 * 1024.0));
  return text;
}

std::string JobMessageText(const std::string& AInput, const std::string& AMessage) {
  const std::string named = AInput + ": ";
  // Prefix test at position 0: for input "a.avi", "a.avi: cannot open" is kept and "cannot open"
  // becomes "a.avi: cannot open".
  return AMessage.rfind(named, 0) == 0 ? AMessage : named + AMessage;
}

std::string ProgressText(const TProgressInfo& AInfo) {
  std::string percent = "--%";
  if (AInfo.TotalDuration > 0) {
    // Integer percentage, truncated and clamped: 8,400,000 of 20,000,000 µs gives 42, and a
    // current time past the total still shows 100.
    const int64_t p =
        std::clamp<int64_t>(AInfo.CurrentDuration * 100 / AInfo.TotalDuration, 0, 100);
    percent = std::to_string(p) + "%";
  }
  // A negative FPS prints "-".
  const std::string fps = AInfo.FPS < 0 ? "-" : std::to_string(AInfo.FPS);
  return percent + "  " + fps + " fps  " + TimeText(AInfo.CurrentDuration) + "  " +
         ProgressSizeText(AInfo.CurrentSize);
}
