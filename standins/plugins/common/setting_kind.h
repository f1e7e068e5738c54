#pragma once
// What differs between the two setting-list screens (memory switches,
// customize values): the model group they show, their language screen and
// block, and the engine that reads and writes their values on the printer.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "kq/engine_exports.h"
#include "standins/plugins/common/setting_items.h"

namespace kq::screens {

class SettingKind {
public:
    virtual ~SettingKind() = default;

    virtual const wchar_t* Screen() const = 0; // language screen of the view
    virtual int32_t BlockId() const = 0;
    virtual int32_t ChangeMask() const = 0; // kMsgSettingsChanged's mask
    virtual uint32_t MaxValue() const = 0;  // of one entry

    // Reads the model's group; afterwards the entries and rows.
    virtual void LoadModel(const ModelLookup& lookup) = 0;
    virtual std::vector<std::pair<uint32_t, uint32_t>> Defaults() const = 0;
    // `text`: the view's screen strings; `label`: the switch label ("Msw %s").
    virtual std::vector<SettingItem> Items(const TextLookup& text,
                                           const std::wstring& label) const = 0;

    // The engine (its type in the engine registry) and its calls, made on a
    // worker thread. Results are the engine's (1 success).
    virtual int32_t EngineType() const = 0;
    virtual int32_t Read(void* engine, uint32_t key, uint32_t& value) const = 0;
    virtual int32_t Write(void* engine, uint32_t key, uint32_t value) const = 0;
    virtual int32_t ModeIn(void* engine) const = 0;
    virtual int32_t ModeOut(void* engine) const = 0;
};

// A kind whose engine is a flat-export manager with ModeIn, ModeOut, Get(key,
// out address) and Set(key, value): the memory switch and customize value
// managers have the same four.
template <class Manager> class FlatEngineKind : public SettingKind {
public:
    int32_t Read(void* engine, uint32_t key, uint32_t& value) const override {
        int32_t out = 0;
        int32_t rc = static_cast<Manager*>(engine)->Get(static_cast<EngineArg>(key),
                                                        reinterpret_cast<EngineArg>(&out));
        if (rc == 1) value = static_cast<uint32_t>(out);
        return rc;
    }
    int32_t Write(void* engine, uint32_t key, uint32_t value) const override {
        return static_cast<Manager*>(engine)->Set(static_cast<EngineArg>(key),
                                                  static_cast<EngineArg>(value));
    }
    int32_t ModeIn(void* engine) const override { return static_cast<Manager*>(engine)->ModeIn(); }
    int32_t ModeOut(void* engine) const override {
        return static_cast<Manager*>(engine)->ModeOut();
    }
};

} // namespace kq::screens
