#pragma once
// The registered ports, kept in the registry so that they outlive the
// process: one subkey per port under HKLM\<root>, holding the whole
// descriptor (binary), its order of registration and readable copies of the
// named fields. The root is SOFTWARE\KQUtility\KQComm\Ports unless the
// environment variable KQCOMM_PORTS_KEY names another subkey of HKLM (tests).

#include <string>
#include <vector>

#include "kq/port_descriptor.h"

namespace kq::kqcomm {

std::wstring PortsKeyPath();

// A port is identified by its interface name and port name (case-insensitive).
std::wstring PortKeyName(const PortDescriptor& port);

class PortStore {
public:
    // All registered ports in order of first registration; false when the key cannot be read.
    static bool List(std::vector<PortDescriptor>& out);
    // Adds, or replaces the descriptor of a port already registered (keeping its place).
    static bool Add(const PortDescriptor& port);
    // False when no such port is registered.
    static bool Remove(const PortDescriptor& port);
    static bool Find(const PortDescriptor& key, PortDescriptor& out);
};

} // namespace kq::kqcomm
