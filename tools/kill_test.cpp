// Stops real updates of a large directory at random moments and counts what
// that costs: each round swaps a worksheet for another of the same catalogue
// name, starts an update (incremental or complete, chosen at random) and
// SIGKILLs it after a random time, or starts two updates together, or saves
// a hand edit of the list (as an editor does: a new file renamed over it)
// at a random moment while an incremental update runs; then a plain update
// runs, and its list is checked against the worksheets and the hand edits.
//
//   kill_test PROGRAM [--rounds N] [--worksheets N] [--together | --editor] [--seed N] [--keep]

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "catalogue/list_file.h"
#include "support/plain_list_file.h"
#include "support/worksheet_writer.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kHandEdits = 5;

struct Options {
  std::string Program;
  int Rounds = 200;
  int Worksheets = 20'000;
  bool Together = false;
  bool Editor = false;
  unsigned Seed = std::random_device{}();
  bool Keep = false;
};

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// Starts the program on directory with arguments; its output goes to log.
pid_t Start(const Options& options, const std::vector<std::string>& arguments, const fs::path& directory,
            const fs::path& log) {
  const pid_t child = ::fork();
  if (child != 0) return child;
  const int null_fd = ::open("/dev/null", O_RDWR);
  const int log_fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  ::dup2(null_fd, 0);
  ::dup2(null_fd, 1);
  ::dup2(log_fd, 2);
  std::vector<std::string> all{options.Program};
  all.insert(all.end(), arguments.begin(), arguments.end());
  all.push_back(directory.string());
  std::vector<char*> argv;
  for (std::string& argument : all) argv.push_back(argument.data());
  argv.push_back(nullptr);
  ::execv(argv[0], argv.data());
  ::_exit(127);
}

// Exit status, or 128 + the signal that ended it.
int Wait(pid_t child) {
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int RunToEnd(const Options& options, const std::vector<std::string>& arguments, const fs::path& directory,
             const fs::path& log) {
  return Wait(Start(options, arguments, directory, log));
}

std::string Label(const std::string& stem, int version = 0) {
  return "Sheet " + stem + (version > 0 ? " v" + std::to_string(version) : "");
}

// The catalogue names with their descriptions, blanks at the end dropped.
std::map<std::string, std::string> ListedDescriptions(const fs::path& list) {
  std::map<std::string, std::string> descriptions;
  for (const kaldrex::WorksheetEntry& entry : kaldrex::ParseListFile(ReadFile(list))) {
    std::string text = entry.Description;
    text.erase(text.find_last_not_of(' ') + 1);
    std::string name = entry.Name.substr(0, entry.Name.size() - kaldrex::kStoredExtension.size());
    descriptions[name] = text;
  }
  return descriptions;
}

// The hand edits, by catalogue name.
std::map<std::string, std::string> FirstHandEdits() {
  std::map<std::string, std::string> edits;
  for (int k = 1; k <= kHandEdits; ++k) edits["EDIT" + std::to_string(k)] = "Typed in by hand " + std::to_string(k);
  return edits;
}

// Puts the hand edits into the list, in the description columns of their
// lines, and saves it as an editor does: a new file renamed over the old.
void ApplyHandEdits(const fs::path& list, const std::map<std::string, std::string>& edits) {
  std::string bytes = ReadFile(list);
  for (const auto& [name, edit] : edits) {
    const std::string head = name + std::string(kaldrex::kStemLength - name.size(), ' ') + " ";
    for (std::size_t at = 0; at < bytes.size(); at = bytes.find("\r\n", at) + 2) {
      if (bytes.compare(at, head.size(), head) != 0) continue;
      std::string text = edit;
      text.resize(50, ' ');
      bytes.replace(at + head.size(), text.size(), text);
      break;
    }
  }
  const fs::path saved = list.parent_path() / "List123.Txt~";
  WriteFile(saved, bytes);
  fs::rename(saved, list);
}

struct Figures {
  int Rounds = 0;
  int Stopped = 0;         // killed before it ended
  int FollowUpFailed = 0;  // the plain update after it did not exit 0
  int WrongDescriptions = 0;
  int RoundsWithWrong = 0;
  int HandEditsLost = 0;
  int StraysLeft = 0;
  int Waited = 0;   // together: an update said it was waiting for the other
  int GaveUp = 0;   // together: an update said another was running, and wrote nothing
  int Refused = 0;  // editor: the update saw the list changed, and wrote nothing
  int OtherFailures = 0;
};

int CountStrays(const fs::path& directory) {
  int strays = 0;
  for (const auto& item : fs::directory_iterator(directory)) {
    const std::string name = item.path().filename();
    if ((name.starts_with(".List123.Txt.") || name.starts_with("..List123.Names.")) && name.ends_with(".tmp")) ++strays;
  }
  return strays;
}

int Main(const Options& options) {
  std::mt19937 random(options.Seed);
  char pattern[] = "/tmp/kaldrex-kill-test.XXXXXX";
  if (::mkdtemp(pattern) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  const fs::path root = pattern;
  const fs::path directory = root / "sheets";
  const fs::path log = root / "log";
  fs::create_directory(directory);

  // Labels of the worksheets as they are on disk, by catalogue name.
  std::map<std::string, std::string> labels;
  for (int i = 1; i <= options.Worksheets - kHandEdits - 1; ++i) {
    char stem[16];
    std::snprintf(stem, sizeof stem, "S%05d", i);
    labels[stem] = Label(stem);
    kaldrex::testing::WriteWorksheetFile(directory / (std::string(stem) + ".WK1"),
                                         kaldrex::testing::TypicalWorksheet(labels[stem]));
  }
  for (int k = 1; k <= kHandEdits; ++k) {
    const std::string stem = "EDIT" + std::to_string(k);
    labels[stem] = Label(stem);
    kaldrex::testing::WriteWorksheetFile(directory / (stem + ".WK1"), kaldrex::testing::TypicalWorksheet(labels[stem]));
  }
  std::string swap_name = "stock.wk1";
  labels["STOCK"] = Label("STOCK");
  kaldrex::testing::WriteWorksheetFile(directory / swap_name, kaldrex::testing::TypicalWorksheet(labels["STOCK"]));

  const fs::path list = directory / "List123.Txt";
  if (RunToEnd(options, {"--update", "--complete"}, directory, log) != 0) {
    std::cerr << "kill_test: the first update failed:\n" << ReadFile(log);
    return 1;
  }
  std::map<std::string, std::string> hand_edits = FirstHandEdits();
  ApplyHandEdits(list, hand_edits);
  // How long an update takes: the kills fall anywhere within it.
  const Clock::time_point timed = Clock::now();
  if (RunToEnd(options, {"--update"}, directory, log) != 0) return 1;
  const auto update_time = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - timed);
  std::uniform_int_distribution<long> kill_after(0, update_time.count() * 6 / 5);

  Figures figures;
  for (int round = 1; round <= options.Rounds; ++round) {
    ++figures.Rounds;
    // The same catalogue name, another file with other contents.
    fs::remove(directory / swap_name);
    swap_name = swap_name == "stock.wk1" ? "STOCK.WK1" : "stock.wk1";
    labels["STOCK"] = Label("STOCK", round);
    kaldrex::testing::WriteWorksheetFile(directory / swap_name, kaldrex::testing::TypicalWorksheet(labels["STOCK"]));

    const std::string before = ReadFile(list);
    bool renewed = false;  // a complete update named its list: hand edits are rightly gone
    fs::remove(log);
    if (options.Together) {
      const bool first_complete = random() % 2 == 0;
      const bool second_complete = random() % 2 == 0;
      const auto arguments = [](bool complete) {
        return complete ? std::vector<std::string>{"--update", "--complete"} : std::vector<std::string>{"--update"};
      };
      const pid_t first = Start(options, arguments(first_complete), directory, log);
      const pid_t second = Start(options, arguments(second_complete), directory, log);
      const int first_status = Wait(first);
      const int second_status = Wait(second);
      for (const auto& [status, complete] :
           {std::pair{first_status, first_complete}, {second_status, second_complete}}) {
        if (status == 0 && complete) renewed = true;
        if (status != 0) ++figures.OtherFailures;
      }
      const std::string said = ReadFile(log);
      if (said.find("waiting for another update of") != std::string::npos) ++figures.Waited;
      if (said.find(" is running") != std::string::npos) ++figures.GaveUp;
    } else if (options.Editor) {
      const pid_t child = Start(options, {"--update"}, directory, log);
      std::this_thread::sleep_for(std::chrono::microseconds(kill_after(random)));
      hand_edits["EDIT1"] = "Edited by hand in round " + std::to_string(round);
      ApplyHandEdits(list, hand_edits);
      const int status = Wait(child);
      if (status != 0 && ReadFile(log).find("was changed while the update ran") != std::string::npos) {
        ++figures.Refused;
      } else if (status != 0) {
        ++figures.OtherFailures;
      }
    } else {
      const bool complete = random() % 2 == 0;
      const pid_t child = Start(
          options, complete ? std::vector<std::string>{"--update", "--complete"} : std::vector<std::string>{"--update"},
          directory, log);
      std::this_thread::sleep_for(std::chrono::microseconds(kill_after(random)));
      ::kill(child, SIGKILL);
      if (Wait(child) == 128 + SIGKILL) ++figures.Stopped;
      renewed = complete && ReadFile(list) != before;
    }

    if (RunToEnd(options, {"--update"}, directory, log) != 0) {
      ++figures.FollowUpFailed;
      std::cerr << "round " << round << ": the plain update failed:\n" << ReadFile(log);
      continue;
    }
    const std::map<std::string, std::string> listed = ListedDescriptions(list);
    int wrong = 0;
    for (const auto& [stem, label] : labels) {
      const bool hand_edited = hand_edits.contains(stem) && !renewed;
      const std::string expected = hand_edited ? hand_edits.at(stem) : label;
      const auto found = listed.find(stem);
      if (found != listed.end() && found->second == expected) continue;
      ++wrong;
      if (hand_edited) ++figures.HandEditsLost;
      if (wrong <= 3)
        std::cerr << "round " << round << ": " << stem << " is \""
                  << (found == listed.end() ? std::string("(missing)") : found->second) << "\", not \"" << expected
                  << "\"\n";
    }
    if (listed.size() != labels.size()) wrong += 1;
    figures.WrongDescriptions += wrong;
    if (wrong > 0) ++figures.RoundsWithWrong;
    figures.StraysLeft += CountStrays(directory);
    if (renewed) ApplyHandEdits(list, hand_edits);
  }

  std::cout << "kill test: "
            << (options.Together ? "two updates together"
                : options.Editor ? "a hand edit saved during an incremental update"
                                 : "an update SIGKILLed at random")
            << ", " << options.Worksheets << " worksheets, seed " << options.Seed << "\n"
            << "  rounds:                        " << figures.Rounds << "\n";
  if (options.Together) {
    std::cout << "  rounds where one said it waited: " << figures.Waited << "\n"
              << "  rounds where one gave up:      " << figures.GaveUp << "\n"
              << "  updates that failed:           " << figures.OtherFailures << "\n";
  } else if (options.Editor) {
    std::cout << "  updates that saw the edit and wrote nothing: " << figures.Refused << "\n"
              << "  updates that failed otherwise: " << figures.OtherFailures << "\n";
  } else {
    std::cout << "  killed before their end:       " << figures.Stopped << " (an update takes "
              << update_time.count() / 1000 << " ms)\n";
  }
  std::cout << "  plain updates after that failed: " << figures.FollowUpFailed << "\n"
            << "  wrong descriptions:            " << figures.WrongDescriptions << " in " << figures.RoundsWithWrong
            << " rounds\n"
            << "  hand edits lost:               " << figures.HandEditsLost << "\n"
            << "  stray temporaries left:        " << figures.StraysLeft << "\n";
  if (options.Keep) {
    std::cout << "  directory kept: " << root << "\n";
  } else {
    fs::remove_all(root);
  }
  const bool clean = figures.FollowUpFailed == 0 && figures.WrongDescriptions == 0 && figures.StraysLeft == 0 &&
                     figures.OtherFailures == 0;
  return clean ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  for (std::size_t at = 0; at < arguments.size(); ++at) {
    const std::string& argument = arguments[at];
    const bool has_value = at + 1 < arguments.size();
    if (argument == "--rounds" && has_value) {
      options.Rounds = std::stoi(arguments[++at]);
    } else if (argument == "--worksheets" && has_value) {
      options.Worksheets = std::stoi(arguments[++at]);
    } else if (argument == "--seed" && has_value) {
      options.Seed = static_cast<unsigned>(std::stoul(arguments[++at]));
    } else if (argument == "--together") {
      options.Together = true;
    } else if (argument == "--editor") {
      options.Editor = true;
    } else if (argument == "--keep") {
      options.Keep = true;
    } else if (options.Program.empty() && !argument.starts_with("-")) {
      options.Program = argument;
    } else {
      std::cerr
          << "usage: kill_test PROGRAM [--rounds N] [--worksheets N] [--together | --editor] [--seed N] [--keep]\n";
      return 2;
    }
  }
  if (options.Program.empty() || options.Worksheets < kHandEdits + 2) {
    std::cerr << "usage: kill_test PROGRAM [--rounds N] [--worksheets N] [--together | --editor] [--seed N] [--keep]\n";
    return 2;
  }
  return Main(options);
}
