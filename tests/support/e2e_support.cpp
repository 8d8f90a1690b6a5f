/*
 * Runs the real server as a child process and talks to it over loopback TCP. ServerProcess sends
 * the child's output to files in a directory of its own, so it can be read while the server runs,
 * and kills a child that is still alive when destroyed. TestClient retries its connection until
 * the server listens, then reads with deadlines and keeps bytes beyond a terminator for the next
 * call. Game joins the pieces: a port, a map file, a server and a client.
 */
#include "e2e_support.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

std::string makeTempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "server-e2e-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

// A file that cannot be opened yields an empty string, so output can be asked for before the child
// has created its files.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

sockaddr_in loopback(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

int remainingMs(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  // Clamped at 0 because poll takes a negative timeout as waiting for ever.
  return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

}  // namespace

int freePort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address = loopback(0);
  // Port 0 makes the kernel pick a number; closing the socket afterwards leaves it for the server
  // to bind.
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

std::string serverPath() { return SERVER_PATH; }

std::string waitingLine(int port) {
  return "waiting for client connection on port " + std::to_string(port) + "\n";
}

std::string withoutSummary(const std::string& err) {
  if (err.empty() || err.back() != '\n') return err;
  // Starts before the final newline: in "a\nb\n" it finds index 1, so the last line starts at 2.
  // The text handed to the regex includes that line's newline.
  const std::size_t previousEnd = err.rfind('\n', err.size() - 2);
  const std::size_t lastLine = previousEnd == std::string::npos ? 0 : previousEnd + 1;
  static const std::regex summary(summaryLinePattern);
  if (!std::regex_match(err.begin() + static_cast<std::ptrdiff_t>(lastLine), err.end(), summary)) {
    return err;
  }
  return err.substr(0, lastLine);
}

TempDir::TempDir() : path_(makeTempDir()) {}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::writeFile(const std::string& name, std::string_view content) const {
  const std::string path = path_ + "/" + name;
  std::ofstream out(path, std::ios::binary);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  return path;
}

ServerProcess::ServerProcess(const std::vector<std::string>& args, const std::string& workDir)
    : dir_(makeTempDir()) {
  outPath_ = dir_ + "/stdout";
  errPath_ = dir_ + "/stderr";
  const std::string program = serverPath();
  // Built before fork because allocating memory is not async-signal-safe. The pointers refer to
  // program and args, which must live until execv.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  pid_ = fork();
  // Also taken when fork fails: pid_ is then -1 and running() reports false.
  if (pid_ != 0) return;
  // Child: only async-signal-safe calls from here on.
  const int in = open("/dev/null", O_RDONLY);
  const int out = open(outPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const int err = open(errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (in < 0 || out < 0 || err < 0) _exit(126);
  dup2(in, 0);
  dup2(out, 1);
  dup2(err, 2);
  if (!workDir.empty() && chdir(workDir.c_str()) != 0) _exit(126);
  execv(program.c_str(), argv.data());
  _exit(127);
}

ServerProcess::~ServerProcess() {
  // The test on pid_ matters after a failed fork: kill with -1 would signal every process it may
  // reach.
  if (pid_ > 0 && !reaped_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, &rawStatus_, 0);
  }
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}

std::string ServerProcess::stdoutSoFar() const { return readFile(outPath_); }
std::string ServerProcess::stderrSoFar() const { return readFile(errPath_); }

bool ServerProcess::running() {
  if (pid_ <= 0 || reaped_) return false;
  // A child can be waited for only once, so reaped_ records it, and rawStatus_ keeps the exit
  // status for wait().
  if (waitpid(pid_, &rawStatus_, WNOHANG) == pid_) reaped_ = true;
  return !reaped_;
}

bool ServerProcess::waitForStdout(std::string_view text, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    // Sampled before reading the file: if the child has ended by now, the read below sees all its
    // output, so a line written just before the exit is not missed.
    const bool alive = running();
    if (stdoutSoFar().find(text) != std::string::npos) return true;
    if (!alive || Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(5ms);
  }
}

ServerResult ServerProcess::wait(std::chrono::milliseconds timeout) {
  ServerResult result;
  const auto deadline = Clock::now() + timeout;
  while (running() && Clock::now() < deadline) std::this_thread::sleep_for(5ms);
  if (running()) {
    kill(pid_, SIGKILL);
    waitpid(pid_, &rawStatus_, 0);
    reaped_ = true;
    result.timedOut = true;
  }
  if (WIFEXITED(rawStatus_)) result.status = WEXITSTATUS(rawStatus_);
  if (WIFSIGNALED(rawStatus_)) result.signal = WTERMSIG(rawStatus_);
  result.out = stdoutSoFar();
  result.err = stderrSoFar();
  return result;
}

ServerResult runServer(const std::vector<std::string>& args, const std::string& workDir,
                       std::chrono::milliseconds timeout) {
  ServerProcess server(args, workDir);
  return server.wait(timeout);
}

TestClient::TestClient(int port, std::chrono::milliseconds timeout, int receiveBuffer) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    // A new socket for each try, since one whose connect failed cannot be relied on for another.
    // The buffer size is set before connecting because TCP settles window scaling in the
    // handshake. Once the deadline has passed, fd_ stays -1 and readSome returns false.
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    if (receiveBuffer > 0) {
      setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    }
    sockaddr_in address = loopback(port);
    if (connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return;
    ::close(fd_);
    fd_ = -1;
    if (Clock::now() >= deadline) return;
    std::this_thread::sleep_for(10ms);
  }
}

TestClient::~TestClient() { close(); }

void TestClient::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool TestClient::send(std::string_view bytes) {
  while (!bytes.empty()) {
    // MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE that would end
    // the test program. After a short send the loop goes on with the rest.
    const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool TestClient::readSome(std::string& into, std::chrono::milliseconds timeout) {
  if (fd_ < 0 || eof_) return false;
  pollfd ready{fd_, POLLIN, 0};
  // A timeout also returns false but leaves eof_ unset, so the caller may try again; a receive
  // error or the end of the stream sets it for good.
  if (poll(&ready, 1, static_cast<int>(timeout.count())) <= 0) return false;
  char chunk[4096];
  const ssize_t n = recv(fd_, chunk, sizeof chunk, 0);
  if (n < 0) readError_ = errno;
  if (n <= 0) {
    eof_ = true;
    if (n == 0 && answerEof_) shutdown(fd_, SHUT_WR);
    return false;
  }
  into.append(chunk, static_cast<std::size_t>(n));
  return true;
}

std::string TestClient::receive(std::chrono::milliseconds timeout) {
  std::string bytes = std::move(pending_);
  pending_.clear();
  if (bytes.empty()) readSome(bytes, timeout);
  return bytes;
}

std::string TestClient::readUntil(std::string_view terminator, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  std::string bytes = std::move(pending_);
  pending_.clear();
  std::size_t found;
  while ((found = bytes.find(terminator)) == std::string::npos && !eof_ &&
         Clock::now() < deadline) {
    readSome(bytes, std::chrono::milliseconds(remainingMs(deadline)));
  }
  if (found == std::string::npos) return bytes;
  // With terminator ";", the bytes "T 0 ;T 1" return "T 0 ;" and keep "T 1". The whole buffer is
  // searched after each read, so a terminator split over two reads is still found.
  pending_ = bytes.substr(found + terminator.size());
  bytes.resize(found + terminator.size());
  return bytes;
}

std::string TestClient::readToEof(std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  std::string bytes = std::move(pending_);
  pending_.clear();
  while (!eof_ && Clock::now() < deadline) {
    readSome(bytes, std::chrono::milliseconds(remainingMs(deadline)));
  }
  return bytes;
}

namespace {

std::vector<std::string> gameArgs(std::vector<std::string> flags, int port) {
  flags.insert(flags.end(), {"-p", std::to_string(port), "map.json"});
  return flags;
}

}  // namespace

// The order matters: the map must be written before the server starts, and the client's 20 s have
// to cover the server's start-up.
Game::Game(const std::string& map, int receiveBuffer, const std::vector<std::string>& flags)
    : port(freePort()),
      mapPath(dir.writeFile("map.json", map)),
      server(gameArgs(flags, port), dir.path()),
      client(port, 20s, receiveBuffer) {}
