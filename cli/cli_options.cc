#include "cli/cli_options.h"

#include <sstream>

#include <boost/program_options.hpp>

#include "batch/run_request.h"
#include "settings/book_formats.h"
#include "settings/setting_choices.h"
#include "settings/setting_keys.h"

namespace po = boost::program_options;

namespace {

std::string FormatHelp() {
  std::string ids;
  for (const BookFormatRow& row : BookFormats()) ids += std::string(row.id) + ", ";
  return "what each book becomes (output.format): " + ids + "or " + kAutoFormat +
         " for the device's natural format (folder without a device)";
}

po::options_description VisibleOptions() {
  po::options_description options("Options");
  options.add_options()
      ("output,o", po::value<std::string>()->value_name("DIR"),
       "output root (default: SOURCE followed by \"_Processed\")")
      ("exclude,x", po::value<std::vector<std::string>>()->value_name("FOLDER")->composing(),
       "leave out FOLDER (a path relative to SOURCE) and everything below it; repeatable")
      ("settings,s", po::value<std::string>()->value_name("FILE"),
       "settings file to read (default: defaults.ini in the current folder, when it exists)")
      ("set", po::value<std::vector<std::string>>()->value_name("SECTION.KEY=VALUE")->composing(),
       "override one key of the settings file, e.g. ImageProcessing.tightness=3; repeatable, "
       "applied after the file and --device, in the order given")
      ("device", po::value<std::string>()->value_name("ID"),
       "convert for this reader: its screen size (output.device); applied before every --set, "
       "so an explicit --set output.deviceWidth=... wins")
      ("list-devices", "list the device IDs with their screens and natural formats and exit")
      ("format", po::value<std::string>()->value_name("FORMAT"),
       FormatHelp().c_str())
      ("list-formats", "list the formats --format takes with their extensions and exit")
      ("spreads", po::value<std::string>()->value_name(ChoiceWordsJoined<SpreadHandling>("|")),
       "what a landscape page becomes (ImageProcessing.spreads)")
      ("right-to-left", "split spreads give the right half first (ImageProcessing.rightToLeft)")
      ("png-bits", po::value<std::string>()->value_name("4|8"),
       "bits per pixel of the gray pages (output.pngBitDepth)")
      ("levels", po::value<std::string>()->value_name(ChoiceWordsJoined<LevelsMode>("|")),
       "auto: each page's paper becomes white and its ink black (ImageProcessing.levels)")
      ("gamma", po::value<std::string>()->value_name("G"),
       "gamma of the gray pages, 0.1 to 10: above 1 lightens the mid grays, below 1 darkens "
       "them (ImageProcessing.gamma; default 1, none)")
      ("trim", po::value<std::string>()->value_name(ChoiceWordsJoined<TrimMode>("|")),
       "tolerant: margins and gutters may hold specks and a page number and still be cut "
       "(ImageProcessing.trim)")
      ("webtoon", "the pages are long strips: joined, then cut between panels into pages of the "
                  "screen's shape (ImageProcessing.webtoon)")
      ("all-image-types", "take every readable image type as a page (input.allImageTypes)")
      ("threads,j", po::value<int>()->value_name("N"),
       "worker threads and pngcrush processes (general.numberOfThreads); "
       "more than 256 are taken as 256")
      ("crush", "shrink the pages with pngcrush (output.usePngcrush=true)")
      ("no-crush", "do not shrink the pages (output.usePngcrush=false)")
      ("prune", "remove the books made earlier from this source for folders or archives that "
                "are gone, when they are still exactly as Vellora made them")
      ("save-settings", po::value<std::string>()->value_name("FILE"),
       "write the settings in effect to FILE (\"-\": standard output) in the settings "
       "file's format and exit")
      ("help,h", "show this help and exit")
      ("version", "show the version and exit");
  return options;
}

}  // namespace

std::string HelpText() {
  static_assert(kMaxThreadCount == 256, "the help text names the thread limit");
  std::ostringstream text;
  text << "Usage: vellora-cli [options] SOURCE\n"
          "Converts the scanned pages of SOURCE (a folder, with every folder below it, or a\n"
          "comic archive: .cbz .zip .cbr .rar .cb7 .7z .cbt .tar, or a PDF) into pages for an\n"
          "e-ink reader: one output folder or book per source folder, archive or PDF, in the\n"
          "output root.\n\n"
       << VisibleOptions()
       << "\nThe settings are taken in this order, the later winning: the settings file,\n"
          "--device, each --set, --format --spreads --right-to-left --png-bits\n"
          "--levels --gamma --trim --webtoon --all-image-types, then --threads and\n"
          "--crush/--no-crush.\n"
          "\nCtrl-C (or SIGTERM, SIGHUP) stops the run after the pages being converted;\n"
          "once more quits at once, leaving no half-written page behind.\n"
          "Exit status: 0 when every page was converted (warnings aside), 1 when pages or\n"
          "folders failed or SOURCE held no page, 2 for bad usage or a run that could not\n"
          "start, 130 when stopped. Standard output that can not be written (a closed\n"
          "pipe, a full disk) stops a run (130) and fails --help and the like (2).\n";
  return text.str();
}

namespace {

// The options as given, unchecked: the words, and whether each switch is there.
void TakeValues(const po::variables_map& values, CliOptions& options) {
  auto text = [&values](const char* name, std::optional<std::string>& field) {
    if (values.count(name)) field = values[name].as<std::string>();
  };
  options.showHelp = values.count("help") > 0;
  options.showVersion = values.count("version") > 0;
  options.listDevices = values.count("list-devices") > 0;
  options.listFormats = values.count("list-formats") > 0;
  if (values.count("source")) options.source = values["source"].as<std::string>();
  text("output", options.output);
  if (values.count("exclude")) options.excludes = values["exclude"].as<std::vector<std::string>>();
  text("settings", options.settingsFile);
  if (values.count("set")) options.overrides = values["set"].as<std::vector<std::string>>();
  text("device", options.device);
  text("format", options.format);
  text("spreads", options.spreads);
  text("png-bits", options.pngBits);
  text("levels", options.levels);
  text("gamma", options.gamma);
  text("trim", options.trim);
  options.rightToLeft = values.count("right-to-left") > 0;
  options.webtoon = values.count("webtoon") > 0;
  options.allImageTypes = values.count("all-image-types") > 0;
  options.prune = values.count("prune") > 0;
  text("save-settings", options.saveSettings);
}

}  // namespace

ParsedCommandLine ParseCommandLine(int argc, const char* const argv[]) {
  ParsedCommandLine parsed;
  po::options_description all = VisibleOptions();
  all.add_options()("source", po::value<std::string>(), "");
  po::positional_options_description positional;
  positional.add("source", 1);

  po::variables_map values;
  try {
    po::store(po::command_line_parser(argc, argv).options(all).positional(positional).run(),
              values);
    po::notify(values);
  } catch (const po::error& error) {
    parsed.error = error.what();
    return parsed;
  }

  CliOptions& options = parsed.options;
  TakeValues(values, options);
  if (values.count("threads")) {
    options.threads = values["threads"].as<int>();
    // The key's own range, as the settings file and --set keep to it.
    const int lowest = FindSettingKey("general.numberOfThreads")->lowest;
    if (*options.threads < lowest) {
      parsed.error = "--threads takes a number of " + std::to_string(lowest) + " or more";
    }
  }
  if (values.count("crush") && values.count("no-crush")) {
    parsed.error = "--crush and --no-crush contradict each other";
  } else if (values.count("crush")) {
    options.crush = true;
  } else if (values.count("no-crush")) {
    options.crush = false;
  }
  if (!parsed.error && !options.showHelp && !options.showVersion && !options.listDevices &&
      !options.listFormats && !options.saveSettings && options.source.empty()) {
    parsed.error = "no SOURCE folder given";
  }
  return parsed;
}
