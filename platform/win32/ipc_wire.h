// The wire of the session's window sockets: one request per connection to
// <session folder>/win-<pid>.sock, a one-byte operation ('F' find a window, 'E'
// does it exist, 'C' WM_COPYDATA) followed by fixed-size values in host order and
// texts as a 32-bit length and the bytes. Both ends check that the peer is this user.
#pragma once

#include <cstdint>
#include <string>

namespace win {
namespace ipc {

constexpr std::uint32_t kMaxPayload = 64u * 1024 * 1024;

std::string SocketPath(const std::string& folder, int pid);

bool WriteAll(int fd, const void* data, size_t size);
bool ReadAll(int fd, void* data, size_t size);
template <class T>
bool WriteValue(int fd, T v) {
    return WriteAll(fd, &v, sizeof v);
}
template <class T>
bool ReadValue(int fd, T* v) {
    return ReadAll(fd, v, sizeof *v);
}
bool WriteText(int fd, const std::string& s);
// False for a text longer than limit.
bool ReadText(int fd, std::string* s, std::uint32_t limit);

bool PeerIsThisUser(int fd);
// A connection to the listener at path, or -1 (a socket left by a process that is
// gone is removed then).
int Connect(const std::string& path);
// Bounds every later send and receive on fd.
void SetTimeout(int fd, int seconds);

}  // namespace ipc
}  // namespace win
