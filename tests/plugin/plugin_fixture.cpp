/*
 * The global `operator new` and `operator delete` are replaced so that, while an `AllocationWatch`
 * lives, the largest single request is recorded in an atomic. A `TraceWatch` installs a
 * first-called vectored exception handler. That handler copies the text of each debug-print
 * exception into a list shared under a mutex. Both watches reset their state when constructed.
 */
#include "plugin/plugin_fixture.h"

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <new>

namespace {

std::atomic<bool> g_watching{false};
std::atomic<std::size_t> g_largest{0};

std::mutex g_linesLock;
std::vector<std::string> g_lines;

LONG CALLBACK OnException(EXCEPTION_POINTERS* e) {
    const EXCEPTION_RECORD* r = e->ExceptionRecord;
    // The narrow debug-print exception carries the text address as its second parameter.
    if (r->ExceptionCode == DBG_PRINTEXCEPTION_C && r->NumberParameters >= 2) {
        std::lock_guard<std::mutex> lock(g_linesLock);
        g_lines.emplace_back(reinterpret_cast<const char*>(r->ExceptionInformation[1]));
    } else if (r->ExceptionCode == DBG_PRINTEXCEPTION_WIDE_C && r->NumberParameters >= 2) {
        // Not seen under Wine; Windows raises this one first with the wide text.
        const auto* w = reinterpret_cast<const wchar_t*>(r->ExceptionInformation[1]);
        std::string line;
        for (; *w; ++w)
            line += static_cast<char>(*w < 0x80 ? *w : '?');
        std::lock_guard<std::mutex> lock(g_linesLock);
        g_lines.push_back(line);
    }
    // Search continues, so the debug print goes on as usual.
    return EXCEPTION_CONTINUE_SEARCH;
}

} // namespace

void* operator new(std::size_t size) {
    if (g_watching) {
        std::size_t seen = g_largest;
        // This loop raises `g_largest` only when `size` is bigger. When the exchange fails, it
        // reloads `seen` and tries again.
        while (size > seen && !g_largest.compare_exchange_weak(seen, size)) {
        }
    }
    // A zero-byte request still gets a distinct, non-null block.
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept {
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace kq::test {

AllocationWatch::AllocationWatch() {
    g_largest = 0;
    g_watching = true;
}
AllocationWatch::~AllocationWatch() {
    g_watching = false;
}
std::size_t AllocationWatch::Largest() const {
    return g_largest;
}

TraceWatch::TraceWatch() {
    {
        std::lock_guard<std::mutex> lock(g_linesLock);
        g_lines.clear();
    }
    // Passing 1 places this handler ahead of those already installed.
    handler_ = ::AddVectoredExceptionHandler(1, OnException);
}
TraceWatch::~TraceWatch() {
    ::RemoveVectoredExceptionHandler(handler_);
}
std::vector<std::string> TraceWatch::Lines() const {
    std::lock_guard<std::mutex> lock(g_linesLock);
    return g_lines;
}

} // namespace kq::test
