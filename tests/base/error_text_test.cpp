/*
 * Checks kq::ErrorWithWords. A known Winsock or Win32 code becomes words, a comma and the decimal
 * code. A code with no words makes ErrorWords return an empty string, and ErrorWithWords then
 * returns the number alone.
 */
#include <gtest/gtest.h>

#include <winsock2.h>

#include "base/error_text.h"

namespace {

// Error lines name the failure in words beside the code a search engine knows.
TEST(ErrorText, NamesTheFailuresAPortOrPipeStartMeets) {
    const struct {
        unsigned long code;
        const char* text;
    } cases[] = {
        {WSAEACCES, "address in use or access denied, 10013"},
        {WSAEADDRINUSE, "address in use, 10048"},
        {WSAEADDRNOTAVAIL, "address not available on this machine, 10049"},
        {WSAECONNREFUSED, "connection refused, 10061"},
        {ERROR_ACCESS_DENIED, "access denied (in use, or no permission), 5"},
        {ERROR_PIPE_BUSY, "all pipe instances are busy, 231"},
    };
    // Streaming the code names the failing row when a comparison fails.
    for (const auto& c : cases)
        EXPECT_EQ(kq::ErrorWithWords(c.code), c.text) << c.code;
}

TEST(ErrorText, ACodeWithoutWordsIsTheNumberAlone) {
    EXPECT_EQ(kq::ErrorWords(123456), "");
    EXPECT_EQ(kq::ErrorWithWords(123456), "123456");
}

} // namespace
