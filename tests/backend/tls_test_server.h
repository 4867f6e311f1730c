#pragma once

#include "platform/owned_descriptor.h"
#include "support/temp_home.h"

#include <string>
#include <sys/types.h>

namespace vantora::testing {

// An HTTPS server on 127.0.0.1 with a self-signed certificate that openssl makes for this test
// in `home`: a python3 child process answering every POST with 200 and {"value":"tls"}. The
// child ends when its standard input closes, so it also ends if the test process dies.
class TlsTestServer {
public:
    explicit TlsTestServer(const TempHome& home);
    ~TlsTestServer();
    TlsTestServer(const TlsTestServer&) = delete;
    TlsTestServer& operator=(const TlsTestServer&) = delete;

    // "https://127.0.0.1:<port>"
    std::string origin() const;
    // The certificate in PEM, which is also the authority that vouches for it.
    const std::string& certificatePath() const { return certificate_; }

private:
    // Closes the child's input, which ends it, and waits for it.
    void stop();

    std::string certificate_;
    std::string key_;
    pid_t child_ = -1;
    OwnedDescriptor keepAlive_{-1}; // the child's standard input
    int port_ = 0;
};

} // namespace vantora::testing
