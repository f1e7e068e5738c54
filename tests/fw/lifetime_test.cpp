// Window lifetime rules: detaching before destroying, deleting an object
// from inside its own handler, and the default answer of a failing handler.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <functional>
#include <new>
#include <stdexcept>

#include "fw/window.h"

namespace {

// A popup whose handlers are given by the test.
struct Scripted : fw::Window {
    std::function<LRESULT(Scripted&, UINT, WPARAM, LPARAM)> handler;
    bool* destroyedFlag = nullptr;
    ~Scripted() override {
        if (destroyedFlag) *destroyedFlag = true;
    }
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override {
        if (handler && msg >= WM_USER && msg < WM_APP) return handler(*this, msg, wp, lp);
        if (handler && msg == WM_SETTEXT) return handler(*this, msg, wp, lp);
        return Default(msg, wp, lp);
    }
    bool Make() {
        RegisterClass(L"fw.Scripted");
        return CreateEx(0, L"fw.Scripted", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr);
    }
};

// What a message hook saw of a window while WM_DESTROY was sent to it.
HWND gWatched = nullptr;
fw::Window* gObjectAtDestroy = reinterpret_cast<fw::Window*>(1);
LRESULT CALLBACK WatchDestroy(int code, WPARAM wp, LPARAM lp) {
    const auto* m = reinterpret_cast<const CWPSTRUCT*>(lp);
    if (code == HC_ACTION && m->hwnd == gWatched && m->message == WM_DESTROY)
        gObjectAtDestroy = fw::Window::FromHandle(m->hwnd);
    return ::CallNextHookEx(nullptr, code, wp, lp);
}

TEST(WindowLifetime, DeletingTheObjectDetachesItBeforeTheWindowIsDestroyed) {
    auto* w = new Scripted;
    ASSERT_TRUE(w->Make());
    gWatched = w->hwnd();
    gObjectAtDestroy = reinterpret_cast<fw::Window*>(1);
    HHOOK hook =
        ::SetWindowsHookExW(WH_CALLWNDPROC, &WatchDestroy, nullptr, ::GetCurrentThreadId());
    ASSERT_NE(nullptr, hook);
    delete w;
    ::UnhookWindowsHookEx(hook);
    EXPECT_FALSE(::IsWindow(gWatched));
    // The window no longer named its object when its destruction began.
    EXPECT_EQ(nullptr, gObjectAtDestroy);
}

TEST(WindowLifetime, DeleteLaterWaitsForTheRunningHandlers) {
    bool destroyed = false;
    auto* w = new Scripted;
    w->destroyedFlag = &destroyed;
    bool aliveAfterRequest = false;
    int handledAfterRequest = 0;
    w->handler = [&](Scripted& self, UINT msg, WPARAM, LPARAM) -> LRESULT {
        if (msg == WM_USER + 1) {
            // A nested message whose handler asks for the deletion, as a
            // screen swapped from its own notification does.
            ::SendMessageW(self.hwnd(), WM_USER + 2, 0, 0);
            aliveAfterRequest = !destroyed;
            ++handledAfterRequest; // still inside the object's handler
            return 5;
        }
        if (msg == WM_USER + 2) fw::DeleteLater(&self);
        return 0;
    };
    ASSERT_TRUE(w->Make());
    HWND h = w->hwnd();
    EXPECT_EQ(5, ::SendMessageW(h, WM_USER + 1, 0, 0));
    EXPECT_TRUE(aliveAfterRequest);
    EXPECT_EQ(1, handledAfterRequest);
    EXPECT_TRUE(destroyed); // deleted once the outermost handler returned
    EXPECT_FALSE(::IsWindow(h));
}

TEST(WindowLifetime, DeleteLaterOutsideAHandlerDeletesAtOnce) {
    bool destroyed = false;
    auto* w = new Scripted;
    w->destroyedFlag = &destroyed;
    ASSERT_TRUE(w->Make());
    HWND h = w->hwnd();
    fw::DeleteLater(w);
    EXPECT_TRUE(destroyed);
    EXPECT_FALSE(::IsWindow(h));
}

// Destroys itself inside its handler and overwrites its own storage.
struct SelfWiping : fw::Window {
    static std::byte* storage;
    static size_t size;
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override {
        if (msg != WM_USER + 3) return Default(msg, wp, lp);
        this->~SelfWiping();
        std::fill(storage, storage + size, std::byte{0xCD});
        return 9;
    }
};
std::byte* SelfWiping::storage = nullptr;
size_t SelfWiping::size = 0;

TEST(WindowLifetime, ObjectDeletedInsideItsHandlerIsNotTouchedAfterwards) {
    // After its destructor ran inside its own handler, the object's storage
    // holds a pattern that the framework must leave alone on the way out.
    alignas(SelfWiping) std::array<std::byte, sizeof(SelfWiping)> storage{};
    SelfWiping::storage = storage.data();
    SelfWiping::size = storage.size();
    auto* w = new (storage.data()) SelfWiping;
    w->RegisterClass(L"fw.SelfWiping");
    ASSERT_TRUE(w->CreateEx(0, L"fw.SelfWiping", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    HWND h = w->hwnd();
    EXPECT_EQ(9, ::SendMessageW(h, WM_USER + 3, 0, 0));
    EXPECT_FALSE(::IsWindow(h));
    EXPECT_TRUE(std::all_of(storage.begin(), storage.end(),
                            [](std::byte b) { return b == std::byte{0xCD}; }));
}

struct FaultCase {
    const char* name;
    std::function<void()> raise;
};

TEST(WindowLifetime, AFailingHandlerStillGivesTheDefaultAnswer) {
    const FaultCase cases[] = {
        {"standard exception", [] { throw std::runtime_error("handler fault"); }},
        {"other exception", [] { throw 42; }},
    };
    for (const FaultCase& c : cases) {
        Scripted w;
        w.handler = [&c](Scripted&, UINT msg, WPARAM, LPARAM) -> LRESULT {
            if (msg == WM_SETTEXT) c.raise();
            return 0;
        };
        ASSERT_TRUE(w.Make());
        // WM_SETTEXT's default answer sets the text and answers TRUE.
        EXPECT_EQ(TRUE,
                  ::SendMessageW(w.hwnd(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"still set")))
            << c.name;
        EXPECT_EQ(L"still set", w.GetText()) << c.name;
        EXPECT_TRUE(::IsWindow(w.hwnd())) << c.name;
    }
}

} // namespace
