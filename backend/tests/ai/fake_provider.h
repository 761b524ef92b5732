#pragma once

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace journaling_app::testing {

// A self-signed certificate for 127.0.0.1 with its key, made fresh for one test (no key material
// lives in the repo). `pem` is the certificate as a client's trust anchor.
class TestCertificate {
 public:
  TestCertificate();
  ~TestCertificate();
  TestCertificate(const TestCertificate&) = delete;
  TestCertificate& operator=(const TestCertificate&) = delete;

  X509* cert() const { return cert_; }
  EVP_PKEY* key() const { return key_; }
  std::string pem() const;

 private:
  X509* cert_ = nullptr;
  EVP_PKEY* key_ = nullptr;
};

// An AI provider on 127.0.0.1 for one test: every POST is recorded and answered from the script.
class FakeProvider {
 public:
  struct Request {
    std::string method, path, target;  // target: path and query as sent
    httplib::Headers headers;
    std::string body;
    std::string header(const std::string& name) const;
    bool has_header(const std::string& name) const { return headers.count(name) > 0; }
  };

  struct Script {
    int status = 200;
    std::string body = {};
    std::vector<std::pair<std::string, std::string>> headers = {};
    // Held back this long before the status line is sent.
    std::chrono::milliseconds delay{0};
    // Sends the headers and the first bytes of the body, then nothing more until the test ends.
    bool stall_body = false;
    // When set, the body is this long: `body`, then `filler` to the end, sent piece by piece and
    // never held whole, for as long as the client takes it.
    std::uint64_t streamed_size = 0;
    char filler = 'x';
  };

  FakeProvider();                                          // http
  explicit FakeProvider(const TestCertificate& identity);  // https
  ~FakeProvider();
  FakeProvider(const FakeProvider&) = delete;
  FakeProvider& operator=(const FakeProvider&) = delete;

  // "http://127.0.0.1:<port>" (or https), the base URL tests pass.
  std::string base_url() const;
  void answer(Script script);
  std::vector<Request> requests() const;
  // Stops listening; later connections are refused.
  void stop();

 private:
  void start();
  void handle(const httplib::Request& request, httplib::Response& response);
  // Waits up to `limit`, or until the provider stops; true when it stopped.
  bool wait_for_stop(std::chrono::milliseconds limit);

  std::unique_ptr<httplib::Server> server_;
  std::string scheme_;
  int port_ = 0;
  std::thread thread_;

  mutable std::mutex mutex_;
  std::condition_variable stopping_cv_;
  bool stopping_ = false;
  Script script_;
  std::vector<Request> requests_;
};

}  // namespace journaling_app::testing
