/*
 * Encodes a GrayImage as an 8-bit grey PNG through WIC. A factory opens a file stream, and a PNG
 * encoder writes one frame with the dot density as its resolution. Each failing step returns false
 * with a message naming the step and its HRESULT. COM is started once per calling thread and left
 * running.
 */
#include "vprinter/png_file.h"

#include <windows.h>
#include <wincodec.h>
#include <wrl/client.h>

namespace kq::vprinter {

namespace {

using Microsoft::WRL::ComPtr;

std::string Failed(const char* step, HRESULT hr) {
    char text[64];
    wsprintfA(text, " failed (0x%08lX)", static_cast<unsigned long>(hr));
    return std::string(step) + text;
}

// COM on the calling thread, for as long as the thread lives.
bool ComReady() {
    // As a thread_local static, CoInitializeEx runs once per thread and later calls reuse its
    // result; no CoUninitialize pairs it.
    thread_local const HRESULT hr = ::CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    // RPC_E_CHANGED_MODE means COM is already initialised on this thread, only in another
    // apartment mode, so WIC can still be created.
    return SUCCEEDED(hr) || hr == RPC_E_CHANGED_MODE;
}

} // namespace

bool WritePng(const std::wstring& path, const GrayImage& image, std::uint32_t dpi,
              std::string& error) {
    if (!ComReady()) {
        error = "COM cannot start";
        return false;
    }
    ComPtr<IWICImagingFactory> factory;
    HRESULT hr = ::CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                    IID_PPV_ARGS(&factory));
    if (FAILED(hr)) return error = Failed("WIC imaging factory", hr), false;
    ComPtr<IWICStream> stream;
    hr = factory->CreateStream(&stream);
    if (SUCCEEDED(hr)) hr = stream->InitializeFromFilename(path.c_str(), GENERIC_WRITE);
    if (FAILED(hr)) return error = Failed("opening the file", hr), false;
    ComPtr<IWICBitmapEncoder> encoder;
    hr = factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, &encoder);
    if (SUCCEEDED(hr)) hr = encoder->Initialize(stream.Get(), WICBitmapEncoderNoCache);
    if (FAILED(hr)) return error = Failed("PNG encoder", hr), false;
    ComPtr<IWICBitmapFrameEncode> frame;
    ComPtr<IPropertyBag2> props;
    hr = encoder->CreateNewFrame(&frame, &props);
    if (SUCCEEDED(hr)) hr = frame->Initialize(props.Get());
    if (SUCCEEDED(hr))
        hr = frame->SetSize(static_cast<UINT>(image.width), static_cast<UINT>(image.height));
    if (SUCCEEDED(hr)) hr = frame->SetResolution(dpi, dpi);
    WICPixelFormatGUID format = GUID_WICPixelFormat8bppGray;
    if (SUCCEEDED(hr)) hr = frame->SetPixelFormat(&format);
    // WIC may substitute a format it prefers; anything but 8bpp grey would misread the
    // one-byte-per-pixel buffer, so it is refused as E_NOTIMPL.
    if (SUCCEEDED(hr) && !IsEqualGUID(format, GUID_WICPixelFormat8bppGray)) hr = E_NOTIMPL;
    if (FAILED(hr)) return error = Failed("PNG frame", hr), false;
    // Rows are packed without padding, so the buffer must hold exactly width × height bytes, e.g.
    // 576 × 100 = 57,600.
    const UINT stride = static_cast<UINT>(image.width);
    hr = frame->WritePixels(static_cast<UINT>(image.height), stride,
                            stride * static_cast<UINT>(image.height),
                            const_cast<BYTE*>(image.pixels.data()));
    if (SUCCEEDED(hr)) hr = frame->Commit();
    // The frame is committed first, then the encoder; only then is the file complete.
    if (SUCCEEDED(hr)) hr = encoder->Commit();
    if (FAILED(hr)) return error = Failed("writing the PNG", hr), false;
    return true;
}

} // namespace kq::vprinter
