#pragma once
// End-to-end support: runs the real server binary and talks to it as a client.
//
//   TempDir dir;
//   dir.writeFile("map.json", mapText);
//   ServerProcess server({"-p", std::to_string(port), "map.json"}, dir.path());
//   ASSERT_TRUE(server.waitForStdout(waitingLine(port)));
//   TestClient client(port);                       // retries until the server listens
//   std::string init = client.readUntil(";");      // bytes up to and including ";"
//   client.send("a;");
//   client.close();
//   ServerResult result = server.wait();           // status, stdout, stderr
//   EXPECT_EQ(result.status, 1);
//
// or, for a game on a map of its own: Game game(mapText); game.next(); ...
//
// Timeouts are generous and only keep a broken test from hanging; no assertion
// may depend on how long anything took.
#include <chrono>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

using namespace std::chrono_literals;

/// How a finished server ended and what it wrote.
struct ServerResult {
  int status = -1;         // exit status; -1 when killed by a signal or by the timeout
  int signal = 0;          // the signal that ended it, 0 if it exited
  bool timedOut = false;   // wait() gave up and killed it
  std::string out;         // everything written to stdout
  std::string err;         // everything written to stderr
};

/// The end-of-process summary line that closes stderr once a client was accepted,
/// as a regular expression (std::regex and testing::MatchesRegex alike).
inline const std::string summaryLinePattern =
    "time: elapsed [0-9]+\\.[0-9]{3} s, user [0-9]+\\.[0-9]{3} s, system [0-9]+\\.[0-9]{3} s; "
    "memory: max resident [0-9]+ KiB\n";

/// `err` without its last line when that line is the summary; otherwise `err` itself.
std::string withoutSummary(const std::string& err);

/// A port on 127.0.0.1 that was free a moment ago.
int freePort();

/// The path of the server binary under test.
std::string serverPath();

/// The line the server writes to stdout once it listens on `port`.
std::string waitingLine(int port);

/// A fresh directory, removed with its files at the end of the test.
class TempDir {
 public:
  TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir();
  const std::string& path() const { return path_; }
  /// Writes `content` to path()/name and returns the file's full path.
  std::string writeFile(const std::string& name, std::string_view content) const;
 private:
  std::string path_;
};

/// The server running with `args` (after the program name) in `workDir`
/// ("" = the test's own directory); stdout and stderr go to files (not a terminal).
/// The destructor kills the process if it is still running.
class ServerProcess {
 public:
  explicit ServerProcess(const std::vector<std::string>& args, const std::string& workDir = "");
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;
  ~ServerProcess();

  pid_t pid() const { return pid_; }
  /// What the server has written so far.
  std::string stdoutSoFar() const;
  std::string stderrSoFar() const;
  /// True once stdout contains `text`; false if the server ended or the time ran out first.
  bool waitForStdout(std::string_view text, std::chrono::milliseconds timeout = 20s);
  /// Waits for the exit (killing the server after `timeout`) and collects its output.
  ServerResult wait(std::chrono::milliseconds timeout = 30s);
  /// True while the process has not exited.
  bool running();

 private:
  pid_t pid_ = -1;
  bool reaped_ = false;
  int rawStatus_ = 0;
  std::string outPath_, errPath_, dir_;
};

/// Starts the server with `args`, waits for its end and returns what it did.
ServerResult runServer(const std::vector<std::string>& args, const std::string& workDir = "",
                       std::chrono::milliseconds timeout = 30s);

/// A TCP client on 127.0.0.1. Like a controller, it answers the server's end of stream
/// by ending its own side (shutdown SHUT_WR), unless told to keep it open.
class TestClient {
 public:
  /// Connects, retrying while nothing listens yet; connected() tells whether it worked.
  /// A `receiveBuffer` above 0 is the socket's SO_RCVBUF, set before connecting.
  explicit TestClient(int port, std::chrono::milliseconds timeout = 20s, int receiveBuffer = 0);
  TestClient(const TestClient&) = delete;
  TestClient& operator=(const TestClient&) = delete;
  ~TestClient();

  bool connected() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  /// Sends every byte; false when the send fails.
  bool send(std::string_view bytes);
  /// Bytes kept from an earlier readUntil, else whatever arrives within `timeout`
  /// (waits for the first byte only; "" on timeout or EOF).
  std::string receive(std::chrono::milliseconds timeout = 5s);
  /// The bytes up to and including the first `terminator` (or all bytes read by EOF or
  /// the timeout); bytes after the terminator are kept for the next read.
  std::string readUntil(std::string_view terminator, std::chrono::milliseconds timeout = 20s);
  /// Reads until the server closes the connection (or the timeout).
  std::string readToEof(std::chrono::milliseconds timeout = 30s);
  /// True once EOF or a failed read ended the stream.
  bool sawEof() const { return eof_; }
  /// The errno of the read that failed (ECONNRESET for a reset), 0 after a clean EOF.
  int readError() const { return readError_; }
  /// From now on the server's end of stream is not answered: this side stays open.
  void keepOpenAfterEof() { answerEof_ = false; }
  void close();

 private:
  /// One read of what is available after waiting up to `timeout`; false on timeout.
  bool readSome(std::string& into, std::chrono::milliseconds timeout);
  int fd_ = -1;
  bool eof_ = false;
  int readError_ = 0;
  bool answerEof_ = true;
  std::string pending_;
};

/// One game: the server on its own port, run in a directory of its own on "map.json"
/// there, with `flags` (such as "-v") before its port, and a client connected to it
/// (`receiveBuffer` as for TestClient).
struct Game {
  explicit Game(const std::string& map, int receiveBuffer = 0,
                const std::vector<std::string>& flags = {});
  /// The next message, up to and including its ";".
  std::string next() { return client.readUntil(";"); }

  int port;
  TempDir dir;
  std::string mapPath;
  ServerProcess server;
  TestClient client;
};
