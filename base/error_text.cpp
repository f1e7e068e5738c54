/*
 * Maps Win32 and Winsock error codes to short English phrases through a fixed table searched in
 * order, and formats a code together with its phrase for messages a person reads. A code missing
 * from the table has no words, so ErrorWithWords falls back to the bare number.
 */
#include "base/error_text.h"

namespace kq {

namespace {

struct Entry {
    unsigned long code;
    const char* words;
};

// Winsock's bind answers 10013 (access denied) when another socket holds the
// address exclusively, which is how Wine reports a taken port as well.
constexpr Entry kWords[] = {
    {2, "file not found"},
    {3, "path not found"},
    {5, "access denied (in use, or no permission)"},
    {32, "in use by another process"},
    {87, "invalid parameter"},
    {109, "pipe ended"},
    {121, "timed out"},
    {231, "all pipe instances are busy"},
    {232, "pipe closing"},
    {233, "no process at the other end of the pipe"},
    {10004, "interrupted"},
    {10013, "address in use or access denied"},
    {10022, "invalid argument"},
    {10038, "not a socket"},
    {10048, "address in use"},
    {10049, "address not available on this machine"},
    {10050, "network down"},
    {10051, "network unreachable"},
    {10053, "connection aborted"},
    {10054, "connection reset by peer"},
    {10060, "timed out"},
    {10061, "connection refused"},
    {10065, "host unreachable"},
    {10093, "Winsock not started"},
};

} // namespace

// A linear search over the table; the first entry with the code gives the words.
std::string ErrorWords(unsigned long code) {
    for (const Entry& e : kWords)
        if (e.code == code) return e.words;
    return {};
}

// 10048 gives "address in use, 10048", and a code not in the table such as 12345 gives "12345".
std::string ErrorWithWords(unsigned long code) {
    std::string words = ErrorWords(code);
    return words.empty() ? std::to_string(code) : words + ", " + std::to_string(code);
}

} // namespace kq
