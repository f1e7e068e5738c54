#pragma once
// The code of a failed system call with its meaning in words, for error lines
// that a person reads ("cannot listen on 127.0.0.1:9100 (address in use, 10013)").

#include <string>

namespace kq {

// A few words for the Win32 and Winsock codes a program of ours reports to
// people; empty for a code not in the table.
std::string ErrorWords(unsigned long code);

// "address in use, 10013"; the number alone for a code without words.
std::string ErrorWithWords(unsigned long code);

} // namespace kq
