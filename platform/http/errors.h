#pragma once
// Error numbers of the HTTP layer. They are the numbers the rest of the program
// compares against (the request thread turns four of them into texts), so they
// keep the values the program's logic was written for.
#include <cstdint>

namespace winhttp {

constexpr uint32_t ERROR_SUCCESS_CODE = 0;
constexpr uint32_t ERROR_INVALID_HANDLE = 6;
constexpr uint32_t ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr uint32_t ERROR_INVALID_PARAMETER = 87;
constexpr uint32_t ERROR_INSUFFICIENT_BUFFER = 122;
constexpr uint32_t ERROR_WINHTTP_TIMEOUT = 12002;
constexpr uint32_t ERROR_WINHTTP_INTERNAL_ERROR = 12004;
constexpr uint32_t ERROR_WINHTTP_INVALID_URL = 12005;
constexpr uint32_t ERROR_WINHTTP_UNRECOGNIZED_SCHEME = 12006;
constexpr uint32_t ERROR_WINHTTP_NAME_NOT_RESOLVED = 12007;
constexpr uint32_t ERROR_WINHTTP_OPERATION_CANCELLED = 12017;
constexpr uint32_t ERROR_WINHTTP_INCORRECT_HANDLE_STATE = 12019;
constexpr uint32_t ERROR_WINHTTP_CANNOT_CONNECT = 12029;
constexpr uint32_t ERROR_WINHTTP_CONNECTION_ERROR = 12030;
constexpr uint32_t ERROR_WINHTTP_INVALID_SERVER_RESPONSE = 12152;
constexpr uint32_t ERROR_WINHTTP_REDIRECT_FAILED = 12156;
constexpr uint32_t ERROR_WINHTTP_SECURE_FAILURE = 12175;
constexpr uint32_t ERROR_WINHTTP_HEADER_SIZE_OVERFLOW = 12183;

// The calling thread's last error, shared with the rest of the platform layer
// (win::GetLastError): every failing call of this layer sets it.
uint32_t GetLastError();
void SetLastError(uint32_t code);

}  // namespace winhttp
