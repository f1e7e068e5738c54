#include "model/json_document.h"
#include "base/json.h"

#include <algorithm>
#include <limits>

namespace kq::json {

namespace {

constexpr auto npos = std::string_view::npos;

// Creating is limited to the nesting the parser reads back (picojson stops at
// 100 levels), so that whatever is written can be loaded again.
constexpr std::size_t kMaxCreatedNames = 64;

// Walks every name but the last. An empty name (A//B, a leading or trailing
// slash) never matches, not even a member whose name is empty. With create,
// missing names become objects; callers check the names first so that a
// failing path creates nothing.
std::int32_t FindParent(picojson::object& root, std::string_view path, bool create,
                        picojson::object*& parent, std::string_view& last) {
    picojson::object* cur = &root;
    for (;;) {
        const auto slash = path.find('/');
        const std::string_view head = path.substr(0, slash);
        if (head.empty()) return kMissing;
        if (slash == npos) {
            parent = cur;
            last = head;
            return kOk;
        }
        std::string key(head);
        auto it = cur->find(key);
        if (it == cur->end()) {
            if (!create) return kMissing;
            it = cur->emplace(std::move(key), picojson::value(picojson::object())).first;
        } else if (!it->second.is<picojson::object>()) {
            return kMissing;
        }
        cur = &it->second.get<picojson::object>();
        path.remove_prefix(slash + 1);
    }
}

// The member named by path, or a result code.
std::int32_t FindMember(picojson::object& root, std::string_view path, picojson::value*& member) {
    picojson::object* parent = nullptr;
    std::string_view last;
    if (const auto rc = FindParent(root, path, false, parent, last); rc != kOk) return rc;
    const auto it = parent->find(std::string(last));
    if (it == parent->end()) return kMissing;
    member = &it->second;
    return kOk;
}

// Read-only callers: a walk without create never modifies the object.
std::int32_t FindMember(const picojson::object& root, std::string_view path,
                        const picojson::value*& member) {
    picojson::value* found = nullptr;
    const auto rc = FindMember(const_cast<picojson::object&>(root), path, found);
    member = found;
    return rc;
}

std::int32_t ReadString(const picojson::object& root, std::string_view path, std::string& out) {
    if (path.empty()) return kBadInput;
    const picojson::value* member = nullptr;
    if (const auto rc = FindMember(root, path, member); rc != kOk) return rc;
    if (!member->is<std::string>()) return kWrongType;
    out = member->get<std::string>();
    return kOk;
}

bool HasEmptyName(std::string_view path) {
    return path.empty() || path.front() == '/' || path.back() == '/' || path.find("//") != npos;
}

// True when creating the path only adds members: every existing name before
// the last leads to an object.
bool CanCreate(const picojson::object& root, std::string_view path) {
    const picojson::object* cur = &root;
    for (auto slash = path.find('/'); slash != npos; slash = path.find('/')) {
        const auto it = cur->find(std::string(path.substr(0, slash)));
        if (it == cur->end()) return true;
        if (!it->second.is<picojson::object>()) return false;
        cur = &it->second.get<picojson::object>();
        path.remove_prefix(slash + 1);
    }
    return true;
}

void CollectObjectPaths(const picojson::object& object, std::string& path,
                        std::vector<std::string>& out) {
    const std::size_t at = path.size();
    for (const auto& [name, member] : object) {
        if (name.empty() || name.find('/') != std::string::npos || !member.is<picojson::object>())
            continue;
        if (at != 0) path += '/';
        path += name;
        out.push_back(path);
        CollectObjectPaths(member.get<picojson::object>(), path, out);
        path.resize(at);
    }
}

} // namespace

std::vector<std::string> JsonDocument::ObjectPaths() const {
    std::vector<std::string> out;
    std::string path;
    CollectObjectPaths(root_, path, out);
    return out;
}

std::int32_t JsonDocument::Parse(std::string_view text) {
    if (text.empty()) return kBadInput;
    picojson::value value;
    // The object is read to its end; what follows it is not read, as model
    // files have always been read (a terminating zero, an editor's end-of-file
    // mark or the stale tail of a longer file do not make the object wrong).
    if (!ParseJson(value, text).empty() || !value.is<picojson::object>()) return kBadInput;
    root_ = std::move(value.get<picojson::object>());
    return kOk;
}

std::int32_t JsonDocument::Serialize(std::vector<char>& out) const {
    out.clear();
    if (root_.empty()) return kEmptyDocument;
    const std::string text = picojson::value(root_).serialize();
    out.assign(text.begin(), text.end());
    return kOk;
}

std::int32_t JsonDocument::GetString(std::string_view path, std::string& out) const {
    out.clear();
    if (root_.empty()) return kEmptyDocument;
    return ReadString(root_, path, out);
}

std::int32_t JsonDocument::GetArraySize(std::string_view path, std::int32_t& count) const {
    count = 0;
    if (root_.empty()) return kEmptyDocument;
    const picojson::value* member = nullptr;
    if (const auto rc = FindMember(root_, path, member); rc != kOk) return rc;
    if (!member->is<picojson::array>()) return kWrongType;
    const auto size = member->get<picojson::array>().size();
    count = size > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())
                ? std::numeric_limits<std::int32_t>::max()
                : static_cast<std::int32_t>(size);
    return kOk;
}

std::int32_t JsonDocument::GetArrayItemString(std::string_view arrayPath, std::uint32_t index,
                                              std::string_view itemPath, std::string& out) const {
    out.clear();
    if (root_.empty()) return kEmptyDocument;
    const picojson::value* member = nullptr;
    if (const auto rc = FindMember(root_, arrayPath, member); rc != kOk) return rc;
    if (!member->is<picojson::array>()) return kWrongType;
    const auto& items = member->get<picojson::array>();
    // An index past the end is a missing element, not a success with no text.
    if (index >= items.size()) return kMissing;
    if (!items[index].is<picojson::object>()) return kMissing;
    return ReadString(items[index].get<picojson::object>(), itemPath, out);
}

bool JsonDocument::GetSetting(std::string_view path, std::string& value,
                              std::string* option) const {
    value.clear();
    if (option != nullptr) option->clear();
    if (root_.empty()) return false;
    const picojson::value* member = nullptr;
    if (FindMember(root_, path, member) != kOk || !member->is<picojson::object>()) return false;
    const auto& setting = member->get<picojson::object>();
    static const std::string val = "val", opt = "opt";
    const auto v = setting.find(val);
    if (v == setting.end() || !v->second.is<std::string>()) return false;
    value = v->second.get<std::string>();
    if (option != nullptr) {
        const auto o = setting.find(opt);
        if (o != setting.end() && o->second.is<std::string>())
            *option = o->second.get<std::string>();
    }
    return true;
}

std::int32_t JsonDocument::SetString(std::string_view path, std::string_view value) {
    if (root_.empty()) return kEmptyDocument;
    if (path.empty()) return kBadInput;
    picojson::value* member = nullptr;
    if (const auto rc = FindMember(root_, path, member); rc != kOk) return rc;
    if (!member->is<std::string>()) return kWrongType;
    member->get<std::string>() = std::string(value);
    return kOk;
}

std::int32_t JsonDocument::SetStringCreate(std::string_view path, std::string_view value) {
    if (root_.empty()) return kEmptyDocument;
    if (path.empty()) return kBadInput;
    // Checked first so that a path that cannot be completed creates nothing.
    if (HasEmptyName(path) || !CanCreate(root_, path)) return kMissing;
    if (static_cast<std::size_t>(std::count(path.begin(), path.end(), '/')) >= kMaxCreatedNames)
        return kMissing;
    picojson::object* parent = nullptr;
    std::string_view last;
    FindParent(root_, path, true, parent, last);
    // The path is made to hold the string, whatever the last member held before.
    (*parent)[std::string(last)] = picojson::value(std::string(value));
    return kOk;
}

std::int32_t JsonDocument::Remove(std::string_view path) {
    if (root_.empty()) return kEmptyDocument;
    if (path.empty()) return kBadInput;
    picojson::object* parent = nullptr;
    std::string_view last;
    if (const auto rc = FindParent(root_, path, false, parent, last); rc != kOk) return rc;
    if (parent->erase(std::string(last)) == 0) return kMissing;
    return kRemoved;
}

} // namespace kq::json
