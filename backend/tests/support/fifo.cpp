#include "support/fifo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace journaling_app::testing {

FifoWithPeer::FifoWithPeer(std::filesystem::path path, Peer peer)
    : path_(std::move(path)), peer_(peer) {
  if (::mkfifo(path_.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
  thread_ = std::thread([this] {
    const int mode = peer_ == Peer::writer ? O_WRONLY : O_RDONLY;
    while (!stopping_) {
      // Waits until the code under test opens the other end.
      const int fd = ::open(path_.c_str(), mode | O_CLOEXEC);
      if (fd < 0) {
        if (errno == EINTR) continue;
        break;
      }
      char buffer[4096];
      if (peer_ == Peer::reader)
        while (::read(fd, buffer, sizeof buffer) > 0) {
        }
      ::close(fd);
    }
    stopped_ = true;
  });
}

FifoWithPeer::~FifoWithPeer() {
  stopping_ = true;
  // The peer may be waiting for the other end: be it until the peer has seen the stop.
  const int mode = peer_ == Peer::writer ? O_RDONLY : O_WRONLY;
  while (!stopped_) {
    const int fd = ::open(path_.c_str(), mode | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) ::close(fd);
    std::this_thread::yield();
  }
  thread_.join();
}

}  // namespace journaling_app::testing
