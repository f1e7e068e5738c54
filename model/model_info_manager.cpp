/*
 * Loads a model file together with its chain of base models and answers path and code queries by
 * asking each file in turn, from the requested model to its furthest base, so the first file that
 * has a setting decides it. models_ owns the loaded files by id, and chain_ holds them in query
 * order. Every load rebuilds both, and Forget drops them together. The C-style buffer variants
 * wrap the string queries with shared zeroing and fitting rules. EnumerateModels scans the folder
 * without touching the loaded chain.
 */
#include "model/model_info_manager.h"

#include <windows.h>

#include <algorithm>
#include <cstring>

#include "base/text.h"
#include "base/win_handles.h"
#include "model/model_codec.h"

namespace {

constexpr std::wstring_view kFilePrefix = L"ModelInfo_";
constexpr std::wstring_view kFileExtension = L".json";

// Buffer rules shared by the buffer operations: null or capacity 0 refuses,
// both buffers are zeroed over their whole capacity, and a text is copied only
// when it fits with its terminating zero.
template <typename Ch>
bool PrepareBuffers(Ch* value, std::uint32_t valueCap, Ch* option, std::uint32_t optionCap) {
    if (value == nullptr || valueCap == 0) return false;
    std::fill_n(value, valueCap, Ch{});
    if (option != nullptr) std::fill_n(option, optionCap, Ch{});
    return true;
}

template <typename Ch> bool Fits(const std::basic_string<Ch>& text, Ch* buffer, std::uint32_t cap) {
    // Strictly less than cap leaves room for the terminating zero that PrepareBuffers already
    // wrote: a capacity of 4 takes "abc" but not "abcd".
    return buffer == nullptr || text.size() < cap;
}

template <typename Ch> void Put(const std::basic_string<Ch>& text, Ch* buffer) {
    if (buffer != nullptr) std::copy(text.begin(), text.end(), buffer);
}

// Copies both texts, or neither when either does not fit.
template <typename Ch>
bool CopyOut(const std::basic_string<Ch>& valueText, Ch* value, std::uint32_t valueCap,
             const std::basic_string<Ch>& optionText, Ch* option, std::uint32_t optionCap) {
    // Both are checked before either is written, so a failure leaves both buffers all zero.
    if (!Fits(valueText, value, valueCap) || !Fits(optionText, option, optionCap)) return false;
    Put(valueText, value);
    Put(optionText, option);
    return true;
}

bool EndsWith(std::wstring_view s, std::wstring_view tail) {
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

} // namespace

template <typename Ask> bool CModelInfoManager::WalkChain(Ask ask) {
    for (CModelInfo* model : chain_) {
        // Stops at the first file that answers, so a model's own setting hides its bases'
        // settings.
        if (ask(*model)) return true;
    }
    return false;
}

void CModelInfoManager::Forget() {
    chain_.clear();
    models_.clear();
    modelId_.clear();
}

void CModelInfoManager::SetFolder(const wchar_t* folder) {
    folder_ = folder != nullptr ? folder : L"";
    // File names are the folder immediately followed by the file's name.
    if (!folder_.empty() && folder_.back() != L'\\' && folder_.back() != L'/') folder_ += L'\\';
}

bool CModelInfoManager::LoadModel(const wchar_t* modelId) {
    // A null or empty id also drops any chain loaded before.
    if (modelId == nullptr || *modelId == L'\0') {
        Forget();
        return false;
    }
    return LoadModelChain(kq::WideToUtf8(modelId).c_str());
}

bool CModelInfoManager::LoadModelChain(const char* modelId) {
    Forget();
    if (modelId == nullptr || *modelId == '\0') return false;
    const std::string requested = modelId;
    std::string id = requested;
    // Loading follows base ids until one is empty or already loaded, so a chain that cycles back
    // loads each file once. Any failing file drops the whole chain.
    while (models_.find(id) == models_.end()) {
        auto model = std::make_unique<CModelInfo>();
        if (!model->Load(folder_, id)) {
            Forget();
            return false;
        }
        model->IndexSettings(); // the model in use answers many code queries
        std::string base = model->BaseId();
        models_.emplace(id, std::move(model));
        if (base.empty()) break;
        id = std::move(base);
    }
    modelId_ = requested;
    // The chain from the requested model through its bases; one that comes back on itself ends
    // once every loaded file is in it.
    for (id = requested; chain_.size() < models_.size();) {
        const auto it = models_.find(id);
        if (it == models_.end()) break;
        chain_.push_back(it->second.get());
        id = it->second->BaseId();
    }
    return true;
}

bool CModelInfoManager::GetPathValue(const char* path, std::string& value, std::string* option) {
    value.clear();
    if (option != nullptr) option->clear();
    if (path == nullptr) return false;
    const std::string p = path;
    return WalkChain([&](CModelInfo& m) { return m.GetByPath(p, value, option); });
}

bool CModelInfoManager::GetCodeValue(std::uint32_t code, std::string& value, std::string* option) {
    value.clear();
    if (option != nullptr) option->clear();
    // The path is built once; only a default width differs from file to file.
    kq::model::QueryPath query;
    if (!kq::model::BuildQueryPath(code, query)) return false;
    std::string scratch;
    // scratch is shared by the whole walk; each file's GetByQuery overwrites it with that file's
    // default width before splicing.
    return WalkChain([&](CModelInfo& m) { return m.GetByQuery(query, scratch, value, option); });
}

bool CModelInfoManager::HasPath(const char* path) {
    if (path == nullptr) return false;
    const std::string p = path;
    return WalkChain([&](CModelInfo& m) { return m.HasMember(p); });
}

bool CModelInfoManager::GetValueByPath(const char* path, char* value, std::uint32_t valueCap,
                                       char* option, std::uint32_t optionCap) {
    if (!PrepareBuffers(value, valueCap, option, optionCap)) return false;
    std::string v, o;
    // The option is requested only when the caller gave an option buffer.
    if (!GetPathValue(path, v, option != nullptr ? &o : nullptr)) return false;
    return CopyOut(v, value, valueCap, o, option, optionCap);
}

bool CModelInfoManager::GetValueByCode(std::uint32_t code, char* value, std::uint32_t valueCap,
                                       char* option, std::uint32_t optionCap) {
    if (!PrepareBuffers(value, valueCap, option, optionCap)) return false;
    std::string v, o;
    if (!GetCodeValue(code, v, option != nullptr ? &o : nullptr)) return false;
    return CopyOut(v, value, valueCap, o, option, optionCap);
}

bool CModelInfoManager::GetValueByCodeW(std::uint32_t code, wchar_t* value, std::uint32_t valueCap,
                                        wchar_t* option, std::uint32_t optionCap) {
    if (!PrepareBuffers(value, valueCap, option, optionCap)) return false;
    std::string v, o;
    if (!GetCodeValue(code, v, option != nullptr ? &o : nullptr)) return false;
    // Texts are converted to UTF-16 before fitting, so the capacities count wide characters.
    return CopyOut(kq::Utf8ToWide(v), value, valueCap, kq::Utf8ToWide(o), option, optionCap);
}

bool CModelInfoManager::GetIntByCode(std::uint32_t code, std::int32_t* value, char* option,
                                     std::uint32_t optionCap) {
    if (value == nullptr) return false;
    // Only value must be non-null here. *value is written only when the setting is found and the
    // option fits; text without digits gives 0.
    if (option != nullptr) std::fill_n(option, optionCap, '\0');
    std::string v, o;
    if (!GetCodeValue(code, v, option != nullptr ? &o : nullptr)) return false;
    if (!Fits(o, option, optionCap)) return false;
    Put(o, option);
    // Callers keep their default in the output when the setting is missing.
    *value = kq::model::DecimalValue(v);
    return true;
}

bool CModelInfoManager::IsSupported(std::uint32_t code) {
    std::string value;
    // An availability setting, when present, decides alone, and only "1" means supported. Without
    // one, the feature counts as supported when its own code finds a setting.
    if (GetCodeValue(kq::model::AvailabilityCode(code), value, nullptr)) return value == "1";
    return GetCodeValue(code, value, nullptr);
}

bool CModelInfoManager::EnumerateModels(std::vector<std::string>& ids) {
    ids.clear();
    WIN32_FIND_DATAW entry{};
    kq::FindHandle find(::FindFirstFileW((folder_ + L"*.*").c_str(), &entry));
    if (!find) return false;
    do {
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        const std::wstring_view name = entry.cFileName;
        // Keeps names of the form ModelInfo_<id>.json. The length check keeps the id length
        // computed below from going below zero.
        if (!EndsWith(name, kFileExtension) || name.substr(0, kFilePrefix.size()) != kFilePrefix ||
            name.size() < kFilePrefix.size() + kFileExtension.size())
            continue;
        const std::string id = kq::WideToUtf8(name.substr(
            kFilePrefix.size(), name.size() - kFilePrefix.size() - kFileExtension.size()));
        CModelInfo model;
        // Each candidate is parsed in full, and a file with an unsafe id or one that fails to
        // parse is skipped.
        if (!model.Load(folder_, id)) continue;
        std::string support;
        // A Support setting whose val is "0" hides the model, while a missing Support setting
        // keeps it listed.
        if (model.GetByPath("Support", support, nullptr) && support == "0") continue;
        ids.push_back(id);
    } while (::FindNextFileW(find.get(), &entry));
    // False only when FindFirstFileW returns no handle. A folder with entries but no usable models
    // gives true and an empty list.
    return true;
}

bool CModelInfoManager::IsModelAvailable(const wchar_t* modelId) {
    if (modelId == nullptr || *modelId == L'\0') return false;
    std::vector<std::string> ids;
    if (!EnumerateModels(ids)) return false;
    // Rescans and reparses every model file in the folder on each call.
    return std::find(ids.begin(), ids.end(), kq::WideToUtf8(modelId)) != ids.end();
}
