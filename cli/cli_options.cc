#include "cli/cli_options.h"

#include <sstream>

#include <boost/program_options.hpp>

namespace po = boost::program_options;

namespace {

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
       "applied after the file in the order given")
      ("threads,j", po::value<int>()->value_name("N"),
       "worker threads and pngcrush processes (general.numberOfThreads)")
      ("crush", "shrink the pages with pngcrush (output.usePngcrush=true)")
      ("no-crush", "do not shrink the pages (output.usePngcrush=false)")
      ("save-settings", po::value<std::string>()->value_name("FILE"),
       "write the settings in effect to FILE in the settings file's format and exit")
      ("help,h", "show this help and exit")
      ("version", "show the version and exit");
  return options;
}

}  // namespace

std::string HelpText() {
  std::ostringstream text;
  text << "Usage: vellora-cli [options] SOURCE\n"
          "Converts the scanned pages (.png, .jpg) of SOURCE and of every folder below it\n"
          "into pages for an e-ink reader: one output folder per source folder, in the\n"
          "output root.\n\n"
       << VisibleOptions()
       << "\nCtrl-C stops the run after the pages being converted (once more: at once).\n"
          "Exit status: 0 when every page was converted, 1 when some pages or folders\n"
          "failed, 2 for bad usage or a run that could not start.\n";
  return text.str();
}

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
  options.showHelp = values.count("help") > 0;
  options.showVersion = values.count("version") > 0;
  if (values.count("source")) options.source = values["source"].as<std::string>();
  if (values.count("output")) options.output = values["output"].as<std::string>();
  if (values.count("exclude")) options.excludes = values["exclude"].as<std::vector<std::string>>();
  if (values.count("settings")) options.settingsFile = values["settings"].as<std::string>();
  if (values.count("set")) options.overrides = values["set"].as<std::vector<std::string>>();
  if (values.count("save-settings")) {
    options.saveSettings = values["save-settings"].as<std::string>();
  }
  if (values.count("threads")) {
    options.threads = values["threads"].as<int>();
    if (*options.threads < 1) parsed.error = "--threads takes a number of 1 or more";
  }
  if (values.count("crush") && values.count("no-crush")) {
    parsed.error = "--crush and --no-crush contradict each other";
  } else if (values.count("crush")) {
    options.crush = true;
  } else if (values.count("no-crush")) {
    options.crush = false;
  }
  if (!parsed.error && !options.showHelp && !options.showVersion && !options.saveSettings &&
      options.source.empty()) {
    parsed.error = "no SOURCE folder given";
  }
  return parsed;
}
