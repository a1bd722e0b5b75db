#ifndef VELLORA_BATCH_CRUSH_IMAGES_H
#define VELLORA_BATCH_CRUSH_IMAGES_H

#include <cstddef>
#include <string>
#include <vector>

// The crushing pass: pngcrush shrinks a folder's converted pages from the
// scratch folder into the folder's output folder, several processes side by
// side.

struct CrushRequest {
  std::string pngcrushPath;
  // What pngcrush gets before "-d": SplitCrusherOptions' words.
  std::vector<std::string> optionWords;
  // Where the shrunk pages go, under their own names ("-d").
  std::string outputFolder;
  // pngcrush's current folder: the scratch folder, so that whatever it
  // writes where it should not stays inside the output root and goes away
  // with the scratch folder.
  std::string workingFolder;
  // At most this many pngcrush processes at once (numberOfThreads); below 1
  // counts as 1.
  int slotCount = 1;
  // Bytes of arguments one process may get; 0 means what the system allows
  // after the environment. A slot with more files runs several processes
  // one after the other.
  std::size_t argumentBytesLimit = 0;
};

struct CrushFailure {
  std::string file;    // the page in the scratch folder
  std::string reason;
};

struct CrushReport {
  std::vector<std::string> crushed;     // pages whose shrunk copy is in the output folder
  std::vector<CrushFailure> failures;   // pages without one; their unshrunk copy is untouched
};

// The k-th file goes to slot k mod slotCount: the file positions per slot.
std::vector<std::vector<std::size_t>> DealRoundRobin(std::size_t fileCount, int slotCount);

// One process's argument vector: the program, the option words, "-d", the
// output folder, then the files, each one word however it is spelled.
std::vector<std::string> PngcrushArguments(const CrushRequest& request,
                                           const std::vector<std::string>& files);

// Shrinks `crushList` (full paths of pages in the scratch folder, all with
// distinct names) into the output folder and returns when every process it
// started has ended. Files are dealt round-robin to the slots; each slot runs
// its processes at idle priority, one after the other. A page counts as
// crushed only when its process started and exited with status 0 and its
// output is there and not empty; pngcrush 1.8 exits with 0 even for a file it
// could not read, so the output is what tells. A start refused for too long
// an argument list is retried with the files split in halves. Input files
// are neither moved nor deleted. Runs on the caller's thread, plus one
// thread per slot; throws nothing but std::bad_alloc.
CrushReport CrushImages(const CrushRequest& request, const std::vector<std::string>& crushList);

#endif
