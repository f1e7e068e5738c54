/*
 * Keeps, for the whole process, a map from window handle to a FIFO of tasks, each tagged with an
 * id, all guarded by one mutex. PostTask appends an item and posts one registered message for it.
 * The window dispatch calls RunNextTask once for each such message, which pops the front item and
 * runs it. At WM_NCDESTROY, DiscardTasks drops whatever is left. Running and destroying tasks both
 * happen outside the lock, so a task may post further tasks.
 */
#include "fw/task.h"

#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <utility>

#include "fw/window.h"

namespace fw {

namespace {

struct Queued {
    unsigned long long id;
    std::function<void()> task;
};

struct Registry {
    std::mutex lock;
    std::map<HWND, std::deque<Queued>> queues;
    // Ids start at 1 and only grow; a failed post uses the id to find its own item and take it
    // back.
    unsigned long long nextId = 1;
};

Registry& TheRegistry() {
    static Registry r;
    return r;
}

} // namespace

UINT TaskMessage() noexcept {
    // The function-local static is initialised once in a thread-safe way; the registered message
    // number is the same for every caller in the session.
    static const UINT message = ::RegisterWindowMessageW(L"fw.Task");
    return message;
}

bool PostTask(HWND target, std::function<void()> task) {
    if (!task || !::IsWindow(target) || !Window::FromHandle(target)) return false;
    Registry& r = TheRegistry();
    unsigned long long id = 0;
    {
        std::lock_guard<std::mutex> guard(r.lock);
        id = r.nextId++;
        r.queues[target].push_back({id, std::move(task)});
    }
    // One message per item: each message runs exactly one item.
    if (::PostMessageW(target, TaskMessage(), 0, 0)) return true;
    std::function<void()> dropped;
    {
        std::lock_guard<std::mutex> guard(r.lock);
        auto it = r.queues.find(target);
        if (it != r.queues.end()) {
            auto& q = it->second;
            for (auto item = q.begin(); item != q.end(); ++item) {
                if (item->id == id) {
                    dropped = std::move(item->task);
                    q.erase(item);
                    break;
                }
            }
            // An empty deque is removed, so the map holds no handles without work.
            if (q.empty()) r.queues.erase(it);
        }
    }
    return false; // `dropped` is destroyed outside the lock
}

void RunNextTask(HWND target) noexcept {
    std::function<void()> task;
    {
        Registry& r = TheRegistry();
        std::lock_guard<std::mutex> guard(r.lock);
        auto it = r.queues.find(target);
        // A message that arrives after its queue was discarded does nothing.
        if (it == r.queues.end()) return;
        task = std::move(it->second.front().task);
        it->second.pop_front();
        if (it->second.empty()) r.queues.erase(it);
    }
    // The function is noexcept, so an exception from the task is traced here instead of leaving
    // it.
    try {
        task();
    } catch (const std::exception& e) {
        TraceFault(L"queued task", e.what());
    } catch (...) {
        TraceFault(L"queued task", nullptr);
    }
}

void DiscardTasks(HWND target) noexcept {
    std::deque<Queued> dropped;
    {
        Registry& r = TheRegistry();
        std::lock_guard<std::mutex> guard(r.lock);
        auto it = r.queues.find(target);
        if (it == r.queues.end()) return;
        // The queue is moved out under the lock; its tasks are destroyed when dropped goes out of
        // scope.
        dropped = std::move(it->second);
        r.queues.erase(it);
    }
    // Destroyed here, outside the lock: what the items captured is released.
}

} // namespace fw
