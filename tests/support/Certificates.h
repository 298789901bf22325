// Certificates made once per test process with the openssl command: a test
// authority and a server certificate it signed for 127.0.0.1 and localhost;
// one it signed for another name only; and a self-signed certificate for
// the right names that nobody trusts. Removed when the process ends.
#pragma once

#include <string>

#include "support/Files.h"

namespace kalvora::testing {

struct Certificates {
  Certificates();
  TempDir dir;
  std::string caCert;
  std::string serverCert, serverKey;
  std::string wrongNameCert, wrongNameKey;
  std::string strangerCert, strangerKey;
  std::string error;  // why they could not be made; "" when they were
};
const Certificates& TestCertificates();

}  // namespace kalvora::testing
