/*
 * Builds a small certificate authority on disk by running the openssl command through the shell.
 * The constructor fixes the paths, writes the extension files, then runs a chain of commands in
 * which the authority's key and certificate, made first, sign both server requests. One shared
 * object holds the result, and its folder lasts as long as that object does.
 */
#include "support/Certificates.h"

#include <cstdlib>

namespace kalvora::testing {

namespace {

// Output is discarded to keep openssl's chatter out of the test log; only exit status 0 counts as
// success.
bool Run(const std::string& command) {
  return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

}  // namespace

Certificates::Certificates() {
  const std::string d = dir.path().string();
  caCert = d + "/ca.pem";
  serverCert = d + "/server.pem";
  serverKey = d + "/server.key";
  strangerCert = d + "/stranger.pem";
  strangerKey = d + "/stranger.key";
  wrongNameCert = d + "/wrong.pem";
  wrongNameKey = d + "/wrong.key";
  const std::string usage =
      "basicConstraints=CA:FALSE\n"
      "keyUsage=digitalSignature,keyEncipherment\n"
      "extendedKeyUsage=serverAuth\n";
  WriteFile(d + "/server.ext", usage + "subjectAltName=IP:127.0.0.1,DNS:localhost\n");
  WriteFile(d + "/wrong.ext", usage + "subjectAltName=DNS:elsewhere.invalid\n");
  const std::string ec = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
  // The && chain stops at the first failure, so no command runs without the files it reads.
  const bool ok =
      Run("openssl req -x509" + ec + " -keyout " + d + "/ca.key -out " + caCert +
          " -days 2 -subj /CN=kalvora-test-ca -addext basicConstraints=critical,CA:TRUE"
          " -addext keyUsage=critical,keyCertSign,cRLSign") &&
      Run("openssl req" + ec + " -keyout " + serverKey + " -out " + d +
          "/server.csr -subj /CN=localhost") &&
      Run("openssl x509 -req -in " + d + "/server.csr -CA " + caCert + " -CAkey " + d +
          "/ca.key -CAcreateserial -out " + serverCert + " -days 2 -extfile " + d +
          "/server.ext") &&
      Run("openssl req" + ec + " -keyout " + wrongNameKey + " -out " + d +
          "/wrong.csr -subj /CN=elsewhere.invalid") &&
      Run("openssl x509 -req -in " + d + "/wrong.csr -CA " + caCert + " -CAkey " + d +
          "/ca.key -CAcreateserial -out " + wrongNameCert + " -days 2 -extfile " + d +
          "/wrong.ext") &&
      // Valid for the same names, but signed by no authority the client knows.
      Run("openssl req -x509" + ec + " -keyout " + strangerKey + " -out " + strangerCert +
          " -days 2 -subj /CN=localhost -addext subjectAltName=IP:127.0.0.1,DNS:localhost");
  if (!ok) error = "openssl could not make the test certificates";
}

const Certificates& TestCertificates() {
  // The first call pays for the openssl runs; later calls, from other threads too, get the same
  // object.
  static const Certificates certs;
  return certs;
}

}  // namespace kalvora::testing
