// velnor-probe: prints the media probe's file information text for each file given.
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "cli/ProbeJson.h"
#include "core/FFLogger.h"
#include "core/Version.h"
#include "probe/AVProbe.h"

namespace {

constexpr const char* kUsage =
    "Usage: velnor-probe [--json] [--] FILE...\n"
    "Prints what the media probe reads from each FILE: container format, size, duration,\n"
    "bit rate, tags and one line per stream.\n"
    "A file that cannot be read is reported on standard error and the others are still\n"
    "described.\n"
    "Options:\n"
    "  --json      one JSON object per FILE on one line: format, duration, bit rate, tags and\n"
    "              the streams (kind, codec, sizes, rates, channels, language); a file that\n"
    "              cannot be read gives {\"file\":…,\"error\":…}\n"
    "  -h, --help  show this text\n"
    "  --version   show the version\n"
    "  --          treat every following argument as a file name\n"
    "Exit status: 0 every file was described; 1 a file could not be read; 2 usage error;\n"
    "128+N ended by signal N.\n";

const char* LevelName(TLogLevel ALevel) {
  switch (ALevel) {
    case llPanic:
      return "panic";
    case llFatal:
      return "fatal";
    default:
      return "error";
  }
}

// The probe's text ends its lines with "\r\n"; a terminal wants "\n".
void WriteText(const std::string& AText) {
  std::string out;
  out.reserve(AText.size());
  for (size_t i = 0; i < AText.size(); ++i) {
    if (AText[i] == '\r' && i + 1 < AText.size() && AText[i + 1] == '\n')
      continue;
    out += AText[i];
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
}

int Run(const std::vector<std::string>& AFiles, bool AJson) {
  TAVProbe probe;
  if (!probe.LoadAVLib("")) {
    std::fprintf(stderr, "velnor-probe: %s\n", probe.LastErrMsg().c_str());
    return 1;
  }
  TFFLogger& logger = TFFLogger::Instance();
  // The probe's own failures are printed from LastErrMsg below; the libraries' errors are
  // passed on to standard error, everything else stays quiet so that stdout is only the text.
  logger.SetLogLevel(llError);
  // Library lines may come from a decoder's own threads while a file is read; this program
  // runs no main-thread queue, so they are written at once (stdio locks its streams).
  logger.TriggerEventInMainThread = false;
  logger.OnLog = [&probe](void* Sender, uint32_t, TLogLevel ALevel, const std::string& AMsg) {
    if (Sender == &probe || ALevel == llQuiet || ALevel > llError)
      return;
    std::fprintf(stderr, "%s: %s\n", LevelName(ALevel), AMsg.c_str());
  };

  int status = 0;
  bool first = true;
  for (const std::string& file : AFiles) {
    if (!probe.LoadFile(file)) {
      std::fprintf(stderr, "%s\n", probe.LastErrMsg().c_str());
      if (AJson)
        std::printf("%s\n", ProbeErrorJson(file, probe.LastErrMsg()).c_str());
      status = 1;
      continue;
    }
    if (AJson) {
      std::printf("%s\n", ProbeJson(file, probe.FileSize(), *probe.FileHandle()).c_str());
      continue;
    }
    if (!first)
      std::fputc('\n', stdout);
    first = false;
    WriteText(probe.FileInfoText());
  }
  probe.CloseFile();
  logger.OnLog = nullptr;
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> files;
  bool options = true;
  bool json = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (options && arg == "--") {
      options = false;
    } else if (options && (arg == "-h" || arg == "--help")) {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (options && arg == "--json") {
      json = true;
    } else if (options && arg == "--version") {
      std::printf("%s\n", VersionLine("velnor-probe").c_str());
      return 0;
    } else if (options && arg.size() > 1 && arg[0] == '-') {
      std::fprintf(stderr, "velnor-probe: unknown option %s\n%s", arg.c_str(), kUsage);
      return 2;
    } else {
      files.push_back(arg);
    }
  }
  if (files.empty()) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  try {
    return Run(files, json);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "velnor-probe: %s\n", e.what());
    return 1;
  }
}
