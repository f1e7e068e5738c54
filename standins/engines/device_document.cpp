/*
 * Turns the printer's identity answers, keyed by field letter, into the device document as a
 * picojson object, and reads text back out of such a document by slash-separated path.
 * BuildDeviceDocument places each answer under the Product, Spec and Interface objects of
 * PrinterSpec, and adds a Setting branch only when the model id is known. TextAt walks the path
 * one key at a time and returns a leaf as text.
 */
#include "standins/engines/device_document.h"

#include <cstdlib>

namespace kq::engines {

namespace {

// A letter with no answer yields an empty string, so every Product key is present even when the
// printer did not answer that field.
std::string Answer(const IdentityAnswers& a, char field) {
    auto it = a.find(field);
    return it == a.end() ? std::string() : it->second;
}

picojson::value Text(const std::string& s) {
    return picojson::value(s);
}

} // namespace

picojson::value BuildDeviceDocument(const IdentityAnswers& a) {
    picojson::object product;
    product["TypeName"] = Text(Answer(a, 'C'));
    product["ProductName"] = Text(Answer(a, 'F'));
    product["Manufacture"] = Text(Answer(a, 'B'));
    product["PrinterFirmVersion"] = Text(Answer(a, 'A'));
    product["SerialNo"] = Text(Answer(a, 'D'));
    product["ModelID"] = Text(Answer(a, 'G'));
    // Ids from 36 on do not fit the one-character id of older firmware: such a
    // printer reports 1 there and the whole id under NormalID36.
    const std::string id = Answer(a, 'I');
    // Text that is not a number parses as 0 and is copied unchanged. For example, "40" gives
    // NormalID "1" and NormalID36 "40", while "12" gives "12" in both.
    const long value = std::strtol(id.c_str(), nullptr, 10);
    product["NormalID"] = Text(value >= 36 ? std::string("1") : id);
    product["NormalID36"] = Text(id);

    picojson::object specs;
    specs["Language"] = Text(Answer(a, 'E'));

    picojson::object itf;
    itf["UIB"] = Text(Answer(a, 'H'));
    itf["MACAddress"] = Text(Answer(a, 'J'));
    // Bluetooth is added only for exactly "1"; any other answer leaves the key out entirely.
    if (Answer(a, 'K') == "1") itf["Bluetooth"] = Text("1");

    picojson::object printerSpec;
    printerSpec["Product"] = picojson::value(product);
    printerSpec["Spec"] = picojson::value(specs);
    printerSpec["Interface"] = picojson::value(itf);

    picojson::object root;
    root["PrinterSpec"] = picojson::value(printerSpec);
    // Setting/Product/ModelName repeats the 'G' answer and exists only when that answer is
    // non-empty.
    const std::string model = Answer(a, 'G');
    if (!model.empty()) {
        picojson::object settingProduct;
        settingProduct["ModelName"] = Text(model);
        picojson::object setting;
        setting["Product"] = picojson::value(settingProduct);
        root["Setting"] = picojson::value(setting);
    }
    return picojson::value(root);
}

// Each segment must name a key of an object. An empty path returns the root, which is text only if
// the root is. For example, "PrinterSpec/Product/SerialNo" takes three lookups.
std::optional<std::string> TextAt(const picojson::value& doc, std::string_view path) {
    const picojson::value* v = &doc;
    while (!path.empty()) {
        const size_t slash = path.find('/');
        const std::string key(path.substr(0, slash));
        // The last segment has no slash, so path becomes empty and the loop ends after it. A
        // trailing slash therefore gives the same result as no slash.
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        if (!v->is<picojson::object>()) return std::nullopt;
        const auto& obj = v->get<picojson::object>();
        auto it = obj.find(key);
        if (it == obj.end()) return std::nullopt;
        v = &it->second;
    }
    if (v->is<std::string>()) return v->get<std::string>();
    // Numbers come back in picojson's text form and booleans as "1" or "0". Arrays and null give
    // nullopt.
    if (v->is<double>()) return v->to_str();
    if (v->is<bool>()) return std::string(v->get<bool>() ? "1" : "0");
    return std::nullopt;
}

} // namespace kq::engines
