#include "tls_test_server.h"

#include "support/process_launcher.h"

#include <fcntl.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace vantora::testing {
namespace {

constexpr const char* serverScript = R"(
import http.server, os, ssl, sys, threading

class Handler(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        self.rfile.read(int(self.headers.get('Content-Length', 0)))
        body = b'{"value":"tls"}'
        self.send_response(200)
        self.send_header('Content-Length', str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass

context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(sys.argv[1], sys.argv[2])
server = http.server.HTTPServer(('127.0.0.1', 0), Handler)
server.socket = context.wrap_socket(server.socket, server_side=True)
threading.Thread(target=lambda: (sys.stdin.read(), os._exit(0)), daemon=True).start()
print(server.server_address[1], flush=True)
server.serve_forever()
)";

void makeCertificate(const std::string& certificate, const std::string& key) {
    const auto made = runProcessCapturingOutput(
        "/usr/bin/openssl",
        {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", key, "-out",
         certificate, "-days", "1", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"});
    struct stat made_file {};
    if (!made || ::stat(certificate.c_str(), &made_file) != 0) throw std::runtime_error("openssl req failed");
}

} // namespace

TlsTestServer::TlsTestServer(const TempHome& home)
    : certificate_(home.at("certificate.pem")), key_(home.at("key.pem")) {
    makeCertificate(certificate_, key_);

    PosixResult<PipeEnds> input = openPipe(O_CLOEXEC);
    PosixResult<PipeEnds> output = openPipe(O_CLOEXEC);
    if (!input || !output) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, input->read.get(), STDIN_FILENO);
    ::posix_spawn_file_actions_adddup2(&actions, output->write.get(), STDOUT_FILENO);
    ::posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> arguments{"/usr/bin/python3", "-c", serverScript, certificate_, key_};
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    const int spawned = ::posix_spawn(&child_, argv[0], &actions, nullptr, argv.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    input->read.reset(-1);
    output->write.reset(-1);
    keepAlive_ = std::move(input->write);

    // The child's first line is its port; end of file before it means it failed to start.
    std::string line;
    char c;
    while (spawned == 0 && ::read(output->read.get(), &c, 1) == 1 && c != '\n') line.push_back(c);
    if (spawned != 0) child_ = -1;
    if (!line.empty()) port_ = std::stoi(line);
    if (port_ == 0) {
        stop();
        throw std::runtime_error("the TLS test server did not start");
    }
}

TlsTestServer::~TlsTestServer() {
    stop();
}

void TlsTestServer::stop() {
    keepAlive_.reset(-1);
    if (child_ > 0) ::waitpid(child_, nullptr, 0);
    child_ = -1;
}

std::string TlsTestServer::origin() const {
    return "https://127.0.0.1:" + std::to_string(port_);
}

} // namespace vantora::testing
