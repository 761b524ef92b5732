/*
 * Runs a child process with its standard streams on three pipes and collects what it writes in
 * memory. After the spawn the parent drops the child's pipe ends, then one poll loop writes the
 * input and reads both outputs until each reaches end of file. Only then is the child reaped and
 * its exit status judged. Pipe closes whatever is still open on each return path.
 */
#include "process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

extern char** environ;

namespace journaling_app::bench {

namespace {

struct Pipe {
  int read = -1;
  int write = -1;
  ~Pipe() {
    if (read >= 0) ::close(read);
    if (write >= 0) ::close(write);
  }
  bool open() {
    int fds[2];
    // Close-on-exec keeps these descriptors out of the child; the copies made by dup2 lose the
    // flag and survive.
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    read = fds[0];
    write = fds[1];
    return true;
  }
  static void close_end(int& fd) {
    if (fd >= 0) ::close(fd);
    // The -1 stops the destructor from closing a reused number and makes poll skip the slot.
    fd = -1;
  }
};

}  // namespace

Result<std::string> run_capture(const std::vector<std::string>& argv, std::string_view input) {
  if (argv.empty()) return fail("nothing to run");
  Pipe in, out, err;
  if (!in.open() || !out.open() || !err.open()) return fail(std::strerror(errno), errno);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in.read, STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out.write, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err.write, STDERR_FILENO);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  const int rc = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawnp returns the error number itself, so errno is not consulted.
  if (rc != 0) return fail(argv[0] + ": " + std::strerror(rc), rc);
  // While the parent still held out.write or err.write, reads would never report end of file.
  Pipe::close_end(in.read);
  Pipe::close_end(out.write);
  Pipe::close_end(err.write);
  if (input.empty()) Pipe::close_end(in.write);

  // Feed and drain at once, so neither side waits on a full pipe.
  ::signal(SIGPIPE, SIG_IGN);
  std::string output, errors;
  std::array<char, 1 << 16> buffer{};
  while (out.read >= 0 || err.read >= 0) {
    std::array<pollfd, 3> fds{
        {{out.read, POLLIN, 0}, {err.read, POLLIN, 0}, {in.write, POLLOUT, 0}}};
    if (::poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[2].revents != 0) {
      const ssize_t n = ::write(in.write, input.data(), input.size());
      if (n > 0) input.remove_prefix(static_cast<std::size_t>(n));
      if (n < 0 || input.empty()) Pipe::close_end(in.write);
    }
    for (auto [fd, sink] : {std::pair{&out.read, &output}, std::pair{&err.read, &errors}}) {
      const auto& p = fds[fd == &out.read ? 0 : 1];
      // A hang-up also sets revents, so the read runs and its 0 closes this end.
      if (p.revents == 0) continue;
      const ssize_t n = ::read(*fd, buffer.data(), buffer.size());
      if (n > 0)
        sink->append(buffer.data(), static_cast<std::size_t>(n));
      else if (n == 0 || errno != EINTR)
        Pipe::close_end(*fd);
    }
  }
  Pipe::close_end(in.write);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return fail(argv[0] + " failed: " + errors);
  return output;
}

}  // namespace journaling_app::bench
