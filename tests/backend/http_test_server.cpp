/*
 * Gives the same scripted answer to each connection on a loopback port, from a thread of its own,
 * and records the requests for the test to inspect. The thread handles one connection at a time,
 * so a connection held open by neverAnswer keeps later ones waiting. The request list and the
 * hang-up count are shared with the test's thread under mutex_, and changed_ wakes those waiting
 * for them. Waits for the network also watch a stop pipe, which the destructor uses to end the
 * thread before joining it.
 */
#include "http_test_server.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cctype>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace vantora::testing {
namespace {

// A socket bound to 127.0.0.1 and an ephemeral port; the port through `port`.
OwnedDescriptor boundLoopbackSocket(int& port) {
    OwnedDescriptor socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (socket.get() < 0) throw std::runtime_error("socket failed");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The port is still zero at bind, which lets the kernel pick a free one; getsockname then
    // reads back its choice.
    if (::bind(socket.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(socket.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("bind failed");
    port = ntohs(address.sin_port);
    return socket;
}

PipeEnds stopPipe() {
    PosixResult<PipeEnds> ends = openPipe(O_CLOEXEC);
    if (!ends) throw std::runtime_error("pipe failed");
    return std::move(*ends);
}

std::string lowerCased(std::string text) {
    // The parameter is unsigned because tolower is undefined for negative values other than EOF,
    // which bytes from 0x80 up would be where char is signed.
    std::ranges::transform(text, text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    // For blank text `first` is npos, and substr would throw.
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

void writeAll(int fd, const std::string& data) {
    std::size_t written = 0;
    while (written < data.size()) {
        // send may take only part of the data, so the loop goes on from what was accepted.
        // MSG_NOSIGNAL turns writing to a client that has gone into an error return; otherwise
        // SIGPIPE could end the test process.
        const ssize_t count = ::send(fd, data.data() + written, data.size() - written, MSG_NOSIGNAL);
        if (count <= 0) return;
        written += static_cast<std::size_t>(count);
    }
}

} // namespace

// The match is exact and handle stores names in lower case, so `name` must be lower case too.
std::optional<std::string> ReceivedRequest::header(const std::string& name) const {
    const auto found = std::ranges::find(headers, name, &std::pair<std::string, std::string>::first);
    if (found == headers.end()) return std::nullopt;
    return found->second;
}

HttpTestServer::HttpTestServer(ScriptedAnswer answer)
    : answer_(std::move(answer)), listener_(boundLoopbackSocket(port_)), stopPipe_(stopPipe()) {
    if (::listen(listener_.get(), 16) != 0) throw std::runtime_error("listen failed");
    // Started only after listen has succeeded, so a throw above leaves no running thread behind,
    // and clients can connect as soon as the constructor returns.
    thread_ = std::thread([this] { serve(); });
}

HttpTestServer::~HttpTestServer() {
    stopPipe_.write.reset(-1); // the read end becomes readable: every wait ends
    thread_.join();
}

std::string HttpTestServer::origin() const {
    return "http://127.0.0.1:" + std::to_string(port_);
}

std::vector<ReceivedRequest> HttpTestServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

bool HttpTestServer::waitForRequests(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return requests_.size() >= count; });
}

bool HttpTestServer::waitForHangUp(std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return hangUps_ > 0; });
}

bool HttpTestServer::waitReadable(int fd) const {
    pollfd fds[] = {{fd, POLLIN, 0}, {stopPipe_.read.get(), POLLIN, 0}};
    for (;;) {
        // If both descriptors are ready, stopping wins and the caller gives up, even with data
        // waiting.
        if (::poll(fds, 2, -1) >= 0) return fds[1].revents == 0;
        // A signal only interrupts the wait, which then starts again; other errors count as a
        // stop.
        if (errno != EINTR) return false;
    }
}

void HttpTestServer::serve() {
    while (waitReadable(listener_.get())) {
        const OwnedDescriptor connection(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
        if (connection.get() >= 0) handle(connection.get());
    }
}

void HttpTestServer::handle(int connection) {
    std::string received;
    char buffer[4096];
    const auto readMore = [&] {
        if (!waitReadable(connection)) return false;
        const ssize_t count = ::recv(connection, buffer, sizeof buffer, 0);
        if (count <= 0) return false;
        received.append(buffer, static_cast<std::size_t>(count));
        return true;
    };
    std::size_t headerEnd;
    while ((headerEnd = received.find("\r\n\r\n")) == std::string::npos)
        if (!readMore()) return;

    ReceivedRequest request;
    std::size_t lineStart = received.find("\r\n");
    const std::string requestLine = received.substr(0, lineStart);
    request.method = requestLine.substr(0, requestLine.find(' '));
    // For "POST /x HTTP/1.1" the method has 4 characters and the last space is at 7, so this takes
    // 2 characters from position 5: "/x".
    request.target = requestLine.substr(request.method.size() + 1, requestLine.rfind(' ') - request.method.size() - 1);
    // lineStart stays on the line break before the next header, hence the + 2. The last header's
    // own line break is where the blank line was found, so reaching headerEnd ends the loop.
    while (lineStart < headerEnd) {
        const std::size_t next = received.find("\r\n", lineStart + 2);
        const std::string line = received.substr(lineStart + 2, next - lineStart - 2);
        const std::size_t colon = line.find(':');
        request.headers.emplace_back(lowerCased(line.substr(0, colon)), trimmed(line.substr(colon + 1)));
        lineStart = next;
    }
    // A request without the header counts as having no body. The 4 added below skips the blank
    // line's "\r\n\r\n".
    const std::size_t bodyLength = std::stoul(request.header("content-length").value_or("0"));
    while (received.size() < headerEnd + 4 + bodyLength)
        if (!readMore()) return;
    request.body = received.substr(headerEnd + 4, bodyLength);
    {
        // Recorded only once the whole body is in, so waitForRequests never reports a partial
        // request. The lock is released before notifying, so a woken waiter can take it.
        std::lock_guard lock(mutex_);
        requests_.push_back(std::move(request));
    }
    changed_.notify_all();

    if (answer_.neverAnswer) {
        // The client closing its end makes the connection readable, with nothing to read.
        if (waitReadable(connection) && ::recv(connection, buffer, sizeof buffer, 0) == 0) {
            std::lock_guard lock(mutex_);
            ++hangUps_;
        }
        changed_.notify_all();
        return;
    }
    // "Connection: close" tells the client not to reuse the connection, since only one request is
    // read from it.
    writeAll(connection, "HTTP/1.1 " + std::to_string(answer_.status) + " Scripted\r\nContent-Length: " +
                             std::to_string(answer_.body.size()) + "\r\nConnection: close\r\n\r\n" + answer_.body);
}

// The socket is bound but never listens, so the port stays taken while connections to it are
// refused.
RefusingPort::RefusingPort() : socket_(boundLoopbackSocket(port_)) {}

std::string RefusingPort::origin() const {
    return "http://127.0.0.1:" + std::to_string(port_);
}

} // namespace vantora::testing
