// Reading the head of an HTTP response (its status line and header lines) where the search
// layer meets one: in a saved page file, in a proxy's answer to CONNECT, and as a response
// arrives over TLS.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The line at position of text (ended by CR, LF, CR LF, a zero byte or the end; at most
// 1023 bytes kept, never cut inside a UTF-8 sequence); position is moved past the line and
// its ending.
std::string ReadHeaderLine(const char* text, size_t length, size_t& position);

// Where the header block of text ends: the index just after its empty line (lines ended by
// CR LF or LF), or npos when text holds no empty line.
size_t HeaderBlockEnd(const char* text, size_t size);

// The code of an HTTP status line ("HTTP/1.1 404 Not Found": 404): three digits after the
// version and one blank, followed by a blank or nothing; 0 when line is no status line.
// status, when given, gets the code and the reason as the server sent them ("404 Not
// Found", blanks after it dropped).
int StatusCodeOf(std::string_view line, std::string* status = nullptr);

// A Content-Length value: its decimal digits as a number, or -1 when it is anything else.
long long ContentLengthOf(std::string_view value);

// The value of a header line "Name: value" (blanks and tabs around the value dropped) when
// its name is name, in any letter case; false for another line.
bool HeaderValue(std::string_view line, std::string_view name, std::string& value);
