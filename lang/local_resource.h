#pragma once
// A described control: something that knows which child of a dialog it
// belongs to and whether that child is of a kind it can fill.

#include <windows.h>

class ILocalResource {
public:
    virtual ~ILocalResource() = default;
    virtual bool IsTargetControl(HWND parent) const = 0;
    virtual bool HasControlClass(HWND parent, const wchar_t* className) const = 0;
};
