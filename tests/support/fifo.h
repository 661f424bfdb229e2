#pragma once
// A FIFO for tests that must show the program never waits on one. Should the
// code under test wait after all, a watchdog opens the FIFO's other end after
// a while and so lets it go on: the test then fails on its clock instead of
// hanging the suite.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace kaldrex::testing {

class Fifo {
 public:
  static constexpr std::chrono::seconds kPatience{5};

  explicit Fifo(std::filesystem::path path) : Path_(std::move(path)) {
    if (::mkfifo(Path_.c_str(), 0644) != 0) throw std::runtime_error("mkfifo " + Path_.string());
    Watchdog_ = std::thread([this] {
      std::unique_lock lock(Mutex_);
      if (Stopped_.wait_for(lock, kPatience, [this] { return Stop_; })) return;
      // Whichever end someone waits on, opening both ends and closing them
      // ends the wait (a read then sees the end of the data).
      for (const int flags : {O_RDONLY | O_NONBLOCK, O_WRONLY | O_NONBLOCK}) {
        const int fd = ::open(Path_.c_str(), flags);
        if (fd >= 0) ::close(fd);
      }
    });
  }
  Fifo(const Fifo&) = delete;
  Fifo& operator=(const Fifo&) = delete;
  ~Fifo() {
    {
      std::lock_guard lock(Mutex_);
      Stop_ = true;
    }
    Stopped_.notify_all();
    Watchdog_.join();
  }

  const std::filesystem::path& path() const { return Path_; }

 private:
  std::filesystem::path Path_;
  std::mutex Mutex_;
  std::condition_variable Stopped_;
  bool Stop_ = false;
  std::thread Watchdog_;
};

// Runs f and says whether it came back well within the watchdog's patience.
template <class F>
bool ReturnsAtOnce(F&& f) {
  const auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::steady_clock::now() - start < Fifo::kPatience / 2;
}

}  // namespace kaldrex::testing
