// Writes Vellora's sample pages: drawn, manga-like pages that look scanned,
// made from a fixed seed so that every run writes the same pictures.
//
//   make_sample_pages --samples samples/pages    the tree kept in the repository
//   make_sample_pages --bench /tmp/vellora-bench  a larger set for timing runs

#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include <boost/program_options.hpp>

#include "samples/generator/sample_sets.h"

namespace {

namespace po = boost::program_options;

// Sizes are read back from disk, so each page must already be written; file_size throws if a file
// is missing, and main then ends with code 1.
void Report(const std::vector<WrittenPage>& pages) {
  for (const WrittenPage& page : pages) {
    std::cout << page.path.string() << "  " << page.width << "x" << page.height << "  "
              << (page.channels == 1 ? "gray" : "colour") << "  "
              << std::filesystem::file_size(page.path) << " bytes\n";
  }
}

}  // namespace

// Exit codes: 0 for success or --help, 2 when neither target folder is named, 1 for an exception
// thrown while parsing, checking or writing.
int main(int argc, char** argv) {
  po::options_description options("Options");
  options.add_options()
      ("help,h", "show this help")
      ("samples", po::value<std::string>(), "write the sample folder tree into this folder")
      ("bench", po::value<std::string>(), "write the benchmark pages into this folder")
      ("count", po::value<int>()->default_value(48), "number of benchmark pages")
      ("scale", po::value<double>()->default_value(1.0), "page size factor (1 gives the standard sizes)");
  try {
    po::variables_map arguments;
    po::store(po::parse_command_line(argc, argv, options), arguments);
    po::notify(arguments);
    if (arguments.count("help") || (!arguments.count("samples") && !arguments.count("bench"))) {
      std::cout << "Usage: make_sample_pages [--samples DIR] [--bench DIR [--count N]] [--scale S]\n"
                << options;
      return arguments.count("help") ? 0 : 2;
    }
    // Both switches have defaults, so the lookups find a value even when they are left out.
    const double scale = arguments["scale"].as<double>();
    const int count = arguments["count"].as<int>();
    // The range test is negated as a whole because NaN fails both comparisons and is thus rejected
    // too.
    if (!(scale >= 0.05 && scale <= 8.0)) throw po::error("--scale must lie between 0.05 and 8");
    // Checked even when only --samples is given.
    if (count < 1) throw po::error("--count must be at least 1");
    // Both folders may be asked for in one run; the sample tree is then written and reported
    // before the benchmark set starts.
    if (arguments.count("samples")) Report(WriteSampleTree(arguments["samples"].as<std::string>(), scale));
    if (arguments.count("bench")) Report(WriteBenchSet(arguments["bench"].as<std::string>(), count, scale));
    return 0;
  } catch (const std::exception& error) {
    std::cerr << "make_sample_pages: " << error.what() << "\n";
    return 1;
  }
}
