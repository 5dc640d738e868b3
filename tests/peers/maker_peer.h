#pragma once
// Starts tests/peers/maker_peer.py on a free loopback port for the lifetime of
// the object and gives the test its recorded requests and its script.
#include <map>
#include <string>

namespace peers {

struct RecordedRequest {
    std::string method;
    std::string target;  // path and query as sent
    std::map<std::string, std::string> headers;  // names lower-cased
    std::string body;
};

// Starting a peer also clears the proxy variables of the test process, so that
// loopback exchanges go straight to the peer (a test of the proxy sets its own).
class MakerPeer {
public:
    MakerPeer();
    ~MakerPeer();
    MakerPeer(const MakerPeer&) = delete;
    MakerPeer& operator=(const MakerPeer&) = delete;

    bool Running() const { return port_ > 0; }
    int Port() const { return port_; }
    // "http://127.0.0.1:<port>"
    std::string Origin() const;
    std::wstring WideOrigin() const;
    const std::string& Folder() const { return folder_; }

    // Replaces the answer script (see maker_peer.py).
    void Script(const std::string& json);
    // A file served under /files/<name>.
    void PutFile(const std::string& name, const std::string& bytes);

    int RequestCount() const;
    // Waits (real time, at most ms) until at least n requests were recorded.
    bool WaitForRequests(int n, int ms = 30000) const;
    // The n-th request, counted from 1.
    RecordedRequest Request(int n) const;

private:
    std::string folder_;
    int port_ = 0;
    int pid_ = -1;
    int stdinFd_ = -1;
};

void ClearProxyEnvironment();

// A loopback port on which nothing listens (for refused connections).
int ClosedLoopbackPort();

// Reads a whole file; empty when it cannot be read.
std::string ReadWholeFile(const std::string& path);

}  // namespace peers
