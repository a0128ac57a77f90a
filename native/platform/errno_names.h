#pragma once
// Error numbers by name. Code names errors (ENOTEMPTY, ENOATTR), never by another system's
// number; this table turns names into this system's values and back.

#include <cerrno>
#include <optional>
#include <string_view>

// Extended attribute missing: this system reports it as ENODATA.
#ifndef ENOATTR
#define ENOATTR ENODATA
#endif

namespace tandemix {

struct IoError;

// This system's value for an errno name ("ENOTEMPTY", "ENOATTR", "EOPNOTSUPP"); nullopt when unknown.
std::optional<int> errno_value(std::string_view name);

// The name of an error number ("ENOENT" for ENOENT); empty when the number has none.
std::string_view errno_name(int value);

// True for the errors a network file system gives while the connection falters and a retry may
// succeed: EINTR, EPIPE, EAGAIN, ENETDOWN, ENETUNREACH, ENETRESET, ECONNABORTED, ECONNRESET,
// ETIMEDOUT, EHOSTDOWN, EHOSTUNREACH.
bool is_transient_network_errno(int value);

// The same test on an error: only an error that carries an error number can be transient.
bool is_transient_network_error(const IoError& error);

}  // namespace tandemix
