#pragma once

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>

namespace journaling_app::testing {

// A FIFO for the tests of code that must refuse one at once, with its other end held by a thread:
// a writer that keeps opening it and leaving it (for code that reads), or a reader that keeps
// opening it and reading it to its end (for code that writes). Code that does block on the FIFO
// (the fault under test) is so let go, reading an empty file or writing into the peer: the fault
// shows as a wrong answer, never as a test that hangs.
class FifoWithPeer {
 public:
  enum class Peer { writer, reader };
  FifoWithPeer(std::filesystem::path path, Peer peer);
  ~FifoWithPeer();
  FifoWithPeer(const FifoWithPeer&) = delete;
  FifoWithPeer& operator=(const FifoWithPeer&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string string() const { return path_.string(); }

 private:
  std::filesystem::path path_;
  Peer peer_;
  std::atomic<bool> stopping_{false};
  std::atomic<bool> stopped_{false};
  std::thread thread_;
};

}  // namespace journaling_app::testing
