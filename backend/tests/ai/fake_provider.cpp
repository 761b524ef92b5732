/*
 * Runs a local HTTP or HTTPS server on its own thread, records each POST and answers from the
 * current script. Requests, script and the stop flag are shared between the test and the server's
 * threads, so they are guarded by one mutex. Slow or stalled answers wait on a condition variable
 * that stopping signals, which lets a test end without sitting out the delay. The certificate for
 * HTTPS is generated in memory.
 */
#include "fake_provider.h"

#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <stdexcept>

namespace journaling_app::testing {

TestCertificate::TestCertificate() {
  key_ = EVP_EC_gen("P-256");
  cert_ = X509_new();
  if (key_ == nullptr || cert_ == nullptr) throw std::runtime_error("no memory for a certificate");
  // X.509 versions count from zero, so 2 means version 3, the one that allows extensions.
  X509_set_version(cert_, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert_), 1);
  // Valid from one hour ago to 24 * 3600 = 86400 seconds ahead, which leaves room for small clock
  // differences.
  X509_gmtime_adj(X509_getm_notBefore(cert_), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert_), 24L * 3600);
  X509_set_pubkey(cert_, key_);
  X509_NAME* name = X509_get_subject_name(cert_);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
  // Using the subject as issuer makes the certificate self-signed. The name pointer belongs to the
  // certificate and must not be freed.
  X509_set_issuer_name(cert_, name);
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, cert_, cert_, nullptr, nullptr, 0);
  // CA:TRUE lets the certificate serve as its own trust anchor, and the IP entry is what a client
  // matches when it connects to an address instead of a host name.
  for (auto [nid, value] : {std::pair{NID_basic_constraints, "critical,CA:TRUE"},
                            std::pair{NID_subject_alt_name, "IP:127.0.0.1"}}) {
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (extension == nullptr) throw std::runtime_error("certificate extension refused");
    X509_add_ext(cert_, extension, -1);
    // X509_add_ext stores a copy, so the extension is still ours to free.
    X509_EXTENSION_free(extension);
  }
  // Signing comes last because the signature covers all the fields set above.
  if (X509_sign(cert_, key_, EVP_sha256()) == 0) throw std::runtime_error("signing failed");
}

TestCertificate::~TestCertificate() {
  X509_free(cert_);
  EVP_PKEY_free(key_);
}

std::string TestCertificate::pem() const {
  BIO* bio = BIO_new(BIO_s_mem());
  PEM_write_bio_X509(bio, cert_);
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio, &data);
  // The data pointer leads into the BIO's own buffer, so the text is copied before the BIO is
  // freed.
  std::string out(data, static_cast<std::size_t>(size));
  BIO_free(bio);
  return out;
}

std::string FakeProvider::Request::header(const std::string& name) const {
  auto it = headers.find(name);
  // The marker keeps a missing header distinct from one sent with an empty value.
  return it == headers.end() ? std::string("<absent>") : it->second;
}

FakeProvider::FakeProvider() : server_(std::make_unique<httplib::Server>()), scheme_("http") {
  start();
}

FakeProvider::FakeProvider(const TestCertificate& identity)
    : server_(std::make_unique<httplib::SSLServer>(identity.cert(), identity.key())),
      scheme_("https") {
  start();
}

FakeProvider::~FakeProvider() {
  stop();
}

void FakeProvider::start() {
  server_->Post(".*", [this](const httplib::Request& request, httplib::Response& response) {
    handle(request, response);
  });
  // Binding happens before the thread starts, so the port is known to base_url() and a failure
  // throws in the caller's thread.
  port_ = server_->bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("the fake provider could not bind");
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void FakeProvider::stop() {
  {
    std::lock_guard lock(mutex_);
    // A second call returns here, so the destructor may follow an explicit stop.
    if (stopping_) return;
    stopping_ = true;
  }
  // Waiting handlers are woken before the join; otherwise it could last as long as their delay.
  stopping_cv_.notify_all();
  server_->stop();
  if (thread_.joinable()) thread_.join();
}

bool FakeProvider::wait_for_stop(std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  return stopping_cv_.wait_for(lock, limit, [this] { return stopping_; });
}

std::string FakeProvider::base_url() const {
  return scheme_ + "://127.0.0.1:" + std::to_string(port_);
}

void FakeProvider::answer(Script script) {
  std::lock_guard lock(mutex_);
  script_ = std::move(script);
}

std::vector<FakeProvider::Request> FakeProvider::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

void FakeProvider::handle(const httplib::Request& request, httplib::Response& response) {
  Script script;
  {
    std::lock_guard lock(mutex_);
    requests_.push_back(
        {request.method, request.path, request.target, request.headers, request.body});
    // The script is copied so that the lock is released before any waiting: wait_for_stop locks
    // the same mutex, which is not recursive. Recording first makes a request visible while its
    // answer is still delayed.
    script = script_;
  }
  if (script.delay.count() > 0 && wait_for_stop(script.delay)) return;
  response.status = script.status;
  for (const auto& [name, value] : script.headers) response.set_header(name, value);
  if (script.streamed_size > 0) {
    const std::string head = script.body;
    const std::string filler(std::size_t{1} << 16, script.filler);
    // The callback runs after this function has returned, so it holds copies of its data. With a
    // 10-byte head, offset 0 sends those 10 bytes, and later offsets send at most 65536 filler
    // bytes each.
    response.set_content_provider(
        script.streamed_size, "application/json",
        [head, filler](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
          if (offset < head.size())
            return sink.write(head.data() + offset, std::min(length, head.size() - offset));
          return sink.write(filler.data(), std::min(length, filler.size()));
        });
    return;
  }
  if (!script.stall_body) {
    response.set_content(script.body, "application/json");
    return;
  }
  const std::string body = script.body;
  // Promises 100 bytes more than will come, so a 20-byte body is announced as 120 and the client
  // keeps waiting for the rest.
  response.set_content_provider(
      body.size() + 100, "application/json",
      [this, body](std::size_t offset, std::size_t, httplib::DataSink& sink) {
        if (offset == 0) return sink.write(body.data(), body.size());
        wait_for_stop(std::chrono::seconds(30));
        // Returning false ends the transfer unfinished, after the stop or 30 seconds.
        return false;
      });
}

}  // namespace journaling_app::testing
